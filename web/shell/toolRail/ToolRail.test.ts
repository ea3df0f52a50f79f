// @vitest-environment happy-dom
// Every shape of the flyout but rectangle and ellipse drew a star, because
// the pick never reached the shape tool. Driven as a person does: the shape
// button, then a shape of the flyout.
import { flushSync, mount, unmount } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, expect, it, vi } from 'vitest';
import { viewState } from '../../editor/view/viewState';
import { projectStore } from '../../stores/project/projectStore';
import { SHAPES } from './railButtons';
import ToolRail from './ToolRail.svelte';

// The icons come from the engine's shape generator, which this DOM test does not load.
vi.mock('./shapeIcons', () => ({ shapeIcon: () => 'M0 0' }));

let rail: Record<string, unknown> | null = null;
afterEach(() => {
  if (rail) unmount(rail);
  rail = null;
  document.body.replaceChildren();
});

const button = (selector: string) => document.querySelector<HTMLButtonElement>(selector)!;

it('hands every shape picked in the flyout on to the tool that draws it', () => {
  rail = mount(ToolRail, { target: document.body, props: { onOpenText: () => {} } });
  flushSync();
  const picked = SHAPES.map((shape) => {
    button('.tool-rail [data-help="shape"]').click();
    flushSync();
    button(`.shape-flyout [data-shape="${shape}"]`).click();
    flushSync();
    const tool = projectStore().get().activeTool;
    return [shape, tool, tool === 'shape' ? get(viewState).shapeId : tool];
  });
  expect(picked).toEqual(SHAPES.map((shape) => [shape, shape === 'rect' || shape === 'ellipse' ? shape : 'shape', shape]));
  expect(document.querySelector('.shape-flyout')).toBeNull();
}, 20_000);
