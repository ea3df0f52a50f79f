// @vitest-environment happy-dom
// The in-the-hoop panel, mounted with the stitch worker's answers given: a
// cut line that could not be made says so and offers "Smooth outline", which
// smooths the outline; a failed seam shows its message; an envelope whose
// fold computation gives one fold instead of two says so.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { DesignObject, Path } from '../../document/model';
import type { IthParams } from '../../document/model/params';
import { loadTestEngine } from '../../document/testing/engine';
import { object, projectWith } from '../../document/testing/fixtures';
import { ithTemplate } from '../../engine/ith';
import { translate } from '../../platform/i18n';
import { wireEngine } from '../../stores/compute/engineWiring';
import { projectStore } from '../../stores/project/projectStore';
import IthPanel from './IthPanel.svelte';

type Answers = { cut: { error?: string; rings: unknown[] }; seam: () => Promise<unknown>; folds: unknown[] };
const answers: Answers = { cut: { rings: [] }, seam: async () => [], folds: [] };
const job = <T>(promise: Promise<T>) => ({ promise, release: () => {} });
vi.mock('../../stores/compute/computeClient', async (actual) => ({
  ...(await actual<object>()),
  computeClient: () => ({
    requestIthCut: () => job(Promise.resolve(answers.cut)),
    requestIthFront: () => job(Promise.resolve({ rings: [] })),
    requestIthSeam: () => job(answers.seam()),
    requestIthEnvelope: () => job(Promise.resolve(answers.folds)),
  }),
}));

beforeAll(async () => wireEngine(await loadTestEngine()));

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

// A fresh outline for every case: the worker's answers are kept per path record.
const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const outline = (): Path => ({ subpaths: [{ closed: true, anchors: [corner(0, 0), corner(40, 0), corner(40, 40), corner(20, 44), corner(0, 40)] }] });

async function show(kind: IthParams['kind'], fields: Partial<DesignObject> = {}) {
  const path = outline();
  const ith = object('i', path, { params: { ...(ithTemplate(path, kind) as unknown as IthParams), mode: 'ith' }, ...fields });
  const store = projectStore();
  store.openProjectInNewTab(projectWith([ith]));
  mounted = mount(IthPanel, { target: document.body, props: { object: store.get().project.objects[0]! } });
  flushSync();
  await vi.waitFor(() => expect(document.querySelector('[data-testid="ith-cut-state"]')).not.toBeNull());
  await new Promise((r) => setTimeout(r, 0));
  flushSync();
  return store;
}
const text = (testid: string) => document.querySelector(`[data-testid="${testid}"]`)?.textContent?.trim() ?? null;

describe('the in-the-hoop panel', () => {
  it('offers "Smooth outline" after a cut line that could not be made, and smooths the outline with it', async () => {
    answers.cut = { error: 'invalid', rings: [] };
    answers.seam = async () => [];
    const store = await show('turn-flat');
    expect([text('ith-cut-state'), text('ith-seam-failure')]).toEqual([translate('ith.cut.invalid'), null]);
    const before = store.get().project.objects[0]!.path;
    document.querySelector<HTMLButtonElement>('[data-testid="ith-cut-smooth"]')!.click();
    flushSync();
    expect(store.get().project.objects[0]!.path).not.toBe(before);
  });

  it('says why the cut line could not be made when it had too many pieces', async () => {
    answers.cut = { error: 'limit', rings: [] };
    answers.seam = async () => [];
    await show('turn-flat');
    expect(text('ith-cut-state')).toBe(translate('ith.cut.limit'));
  });

  it('keeps "Smooth outline" from a locked object', async () => {
    answers.cut = { error: 'invalid', rings: [] };
    await show('turn-flat', { locked: true });
    expect(document.querySelector<HTMLButtonElement>('[data-testid="ith-cut-smooth"]')!.disabled).toBe(true);
  });

  it('shows a failed seam in its message, and the cut line as a hint while it can be made', async () => {
    answers.cut = { rings: [[{ x: 0, y: 0 }]] };
    answers.seam = () => Promise.reject(new Error('compute.internal'));
    await show('turn-flat');
    expect([text('ith-seam-failure'), text('ith-cut-state'), text('ith-cut-smooth')]).toEqual([
      translate('ith.error.opening'),
      translate('ith.cut.hint'),
      null,
    ]);
  });

  it('says when an envelope does not fold in exactly two places', async () => {
    answers.cut = { rings: [[{ x: 0, y: 0 }]] };
    answers.seam = async () => [];
    answers.folds = [[{ x: 0, y: 20 }]];
    await show('envelope');
    expect([text('ith-envelope-failure'), text('ith-cut-state')]).toEqual([translate('ith.error.envelope'), translate('ith.cut.envelope')]);
    answers.folds = [[{ x: 0, y: 20 }], [{ x: 0, y: 25 }]];
    unmount(mounted!);
    document.body.replaceChildren();
    await show('envelope');
    expect(text('ith-envelope-failure')).toBeNull();
  });
});
