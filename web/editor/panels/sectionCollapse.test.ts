// @vitest-environment happy-dom
// Panel sections, mounted: a section header's caret hides its section's content and shows it again.
import { flushSync, mount, unmount, type Component } from 'svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import type { DesignObject, Path } from '../../document/model';
import type { IthParams } from '../../document/model/params';
import { loadTestEngine } from '../../document/testing/engine';
import { installGeometryEngine } from '../../engine/geometry';
import { projectStore } from '../../stores/project/projectStore';
import FillAngleLines from './FillAngleLines.svelte';
import ImagePanel from './ImagePanel.svelte';
import IthPanel from './IthPanel.svelte';
import MultiHoopPanel from './MultiHoopPanel.svelte';

beforeAll(async () => installGeometryEngine(await loadTestEngine()));

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const square: Path = { subpaths: [{ anchors: [corner(0, 0), corner(40, 0), corner(40, 40), corner(0, 40)], closed: true }] } as Path;
const object = (params: DesignObject['params']): DesignObject =>
  ({ id: 'o', name: 'o', colorId: 'c', path: square, params, visible: true, locked: false }) as DesignObject;
const ith: IthParams = {
  mode: 'ith',
  kind: 'turn-flat',
  stitchLenMm: 2,
  passes: 2,
  frontSeamOffsetMm: 1,
  allowanceMm: 10,
  openings: [{ ring: 0, position: 0.5, lengthMm: 20 }],
  layers: [
    { id: 'front', location: 'top', face: 'right' },
    { id: 'back', location: 'top', face: 'wrong' },
  ],
  steps: [{ id: 'finish', kind: 'finish', messageKey: 'ith.finish.flat' }],
  preparedPartIds: [],
};

/** How much of the panel is shown: its elements. */
const shownElements = () => document.body.querySelectorAll('*').length;
const caret = (title: string) => [...document.querySelectorAll<HTMLButtonElement>('.section-toggle')].find((b) => b.textContent?.includes(title))!;

const panels: [string, Component<never>, Record<string, unknown>, string[]][] = [
  ['background image', ImagePanel as Component<never>, {}, ['Backdrop picture']],
  [
    'fill-angle lines',
    FillAngleLines as Component<never>,
    { objects: [object({ mode: 'fill', angleDeg: 45, spacingMm: 0.4 } as DesignObject['params'])] },
    ['Direction lines'],
  ],
  ['multi-hoop', MultiHoopPanel as Component<never>, {}, ['Multi-hoop']],
  ['in-the-hoop', IthPanel as Component<never>, { object: object(ith) }, ['Seam', 'Openings', 'Motifs']],
];

it.each(panels)('the %s panel hides a collapsed section and shows it again', (_name, panel, props, titles) => {
  projectStore().setImage({ dataUrl: 'data:image/png;base64,', xMm: 0, yMm: 0, widthMm: 50, heightMm: 40, opacity: 0.5, visible: true });
  mounted = mount(panel, { target: document.body, props: props as never });
  flushSync();
  for (const title of titles) {
    const open = shownElements();
    caret(title).click();
    flushSync();
    expect([title, shownElements() < open, caret(title).getAttribute('aria-expanded')]).toEqual([title, true, 'false']);
    caret(title).click();
    flushSync();
    expect([title, shownElements()]).toEqual([title, open]);
  }
});
