// @vitest-environment happy-dom
// The status bar asks for the stitch counts once per edit and once per retry:
// a count request the compute client refuses at once (an in-the-hoop kind
// this build cannot sew) is reported, and the report does not ask again.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeAll, expect, it } from 'vitest';
import type { Project } from '../../document/model';
import { rectPath, useTestEngine } from '../../document/testing/fixtures';
import { projectStore } from '../../stores/project/projectStore';
import { computeFailures, failureKey, retryComputations } from '../computeFailures';
import { viewState } from '../view/viewState';
import StatusBar from './StatusBar.svelte';

beforeAll(useTestEngine);

let shown: Record<string, unknown> | null = null;
afterEach(() => {
  if (shown) unmount(shown);
  shown = null;
  document.body.replaceChildren();
  viewState.setLiveCalc(true);
});

const pouch = {
  designName: 'P',
  image: null,
  hoop: { name: 'T', widthMm: 100, heightMm: 100 },
  palette: [{ id: 'c', hex: '#1565c0', name: 'C', locked: false }],
  objects: [
    {
      id: 'p',
      name: 'p',
      colorId: 'c',
      visible: true,
      locked: false,
      path: rectPath(-20, -20, 40, 40),
      params: {
        mode: 'ith',
        kind: 'zip-pouch',
        stitchLenMm: 2.5,
        passes: 1,
        frontSeamOffsetMm: 0,
        allowanceMm: 6,
        openings: [],
        layers: [],
        steps: [],
        preparedPartIds: [],
      },
    },
  ],
} as unknown as Project;

it('reports a refused count request once, shows "—", and asks again only on a retry', async () => {
  const store = projectStore();
  store.loadProject(pouch);
  const key = failureKey(store.get().activeTabId, 'counts');
  let reports = 0;
  const stop = computeFailures.subscribe((f) => {
    if (f.byKey.has(key)) reports += 1;
    // Each report asking again would never end: pausing the calculation breaks that loop so the count can be read.
    if (reports > 20) viewState.setLiveCalc(false);
  });
  const settle = async () => {
    for (let i = 0; i < 3; i++) await new Promise((r) => setTimeout(r, 0));
    flushSync();
  };
  try {
    shown = mount(StatusBar, { target: document.body });
    await settle();
    expect(reports).toBe(1);
    expect(document.querySelector('[data-testid="status-stitches"]')!.textContent).toContain('—');
    retryComputations();
    await settle();
    expect(reports).toBe(2);
  } finally {
    stop();
  }
});
