// @vitest-environment happy-dom
// Every shape of the flyout reaches the shape tool (a lost pick drew a star).
// Driven as a person does: the shape button, then a shape of the flyout.
// While the stitch-out stage runs, only the appliqué button still works.
import { flushSync, mount, unmount } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, expect, it, vi } from 'vitest';
import { projectWith, square } from '../../document/testing/fixtures';
import { viewState } from '../../editor/view/viewState';
import { projectStore } from '../../stores/project/projectStore';
import { SHAPES } from './railButtons';
import ToolRail from './ToolRail.svelte';

// The icons come from the engine's shape generator, which this DOM test does not load.
vi.mock('./shapeIcons', () => ({ shapeIcon: () => 'M0 0' }));
// Contour drawing runs on workers; here it is only started.
const contour = vi.hoisted(() => ({ start: vi.fn() }));
vi.mock('../../editor/contour/contourTool', () => ({ contourTool: () => contour }));

let rail: Record<string, unknown> | null = null;
afterEach(() => {
  if (rail) unmount(rail);
  rail = null;
  document.body.replaceChildren();
});

const button = (selector: string) => document.querySelector<HTMLButtonElement>(selector)!;

it('hands every shape picked in the flyout on to the shape tool, and marks it picked', () => {
  rail = mount(ToolRail, { target: document.body, props: { onOpenText: () => {} } });
  flushSync();
  const picked = SHAPES.map((shape) => {
    button('.tool-rail [data-help="shape"]').click();
    flushSync();
    button(`.shape-flyout [data-shape="${shape}"]`).click();
    flushSync();
    const closed = document.querySelector('.shape-flyout') === null;
    button('.tool-rail [data-help="shape"]').click();
    flushSync();
    const checked = document.querySelector('.shape-flyout [aria-checked="true"]')?.getAttribute('data-shape');
    button('.tool-rail [data-help="shape"]').click();
    flushSync();
    return [shape, projectStore().get().activeTool, get(viewState).shapeId, closed, checked];
  });
  expect(picked).toEqual(SHAPES.map((shape) => [shape, 'shape', shape, true, shape]));
}, 20_000);

it('does nothing while the stitch-out stage runs in place of the canvas but start contour drawing, which ends the stage', () => {
  const opened: string[] = [];
  projectStore().openProjectInNewTab(projectWith([square('a', 0, 0)]));
  projectStore().setSelection(['a']);
  projectStore().setTool('select');
  const objects = projectStore().get().project.objects;
  rail = mount(ToolRail, { target: document.body, props: { onOpenText: () => opened.push('text'), filmActive: true } });
  flushSync();
  expect(button('.tool-rail').getAttribute('aria-disabled')).toBe('true');
  for (const help of ['pen', 'shape', 'text', 'mirrorH']) button(`.tool-rail [data-help="${help}"]`).click();
  flushSync();
  const state = projectStore().get();
  expect([state.activeTool, state.project.objects === objects, opened, document.querySelector('.shape-flyout'), contour.start.mock.calls.length]).toEqual([
    'select',
    true,
    [],
    null,
    0,
  ]);
  button('.tool-rail [data-help="applique"]').click();
  expect(contour.start).toHaveBeenCalledTimes(1);
});
