import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { MemoryStorage } from '../../platform/testing/memoryStorage';
import { createViewState, PERSISTED, type ViewStateValue } from './viewState';

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  Object.assign(globalThis, { localStorage: storage });
});
afterEach(() => {
  delete (globalThis as { localStorage?: Storage }).localStorage;
});

type Key = keyof typeof PERSISTED;

describe('view-state keys and their storage', () => {
  const reads: { key: Key; stored: string | null; expected: ViewStateValue[Key] }[] = [
    { key: 'stitchView', stored: null, expected: true },
    { key: 'stitchView', stored: '0', expected: false },
    { key: 'stitchView', stored: 'no', expected: true },
    { key: 'liveCalc', stored: '0', expected: false },
    { key: 'darkCanvas', stored: '1', expected: true },
    { key: 'darkCanvas', stored: 'true', expected: false },
    { key: 'fingerDraws', stored: '1', expected: true },
    { key: 'freehandClose', stored: '0', expected: false },
    { key: 'freehandColorId', stored: 'c7', expected: 'c7' },
    { key: 'freehandStitch', stored: 'satin', expected: 'satin' },
    { key: 'freehandStitch', stored: 'zigzag', expected: 'running' },
    { key: 'freehandSatinWidthMm', stored: '0.04', expected: 1 },
    { key: 'freehandSatinWidthMm', stored: '8.27', expected: 8 },
    { key: 'freehandSatinWidthMm', stored: '3.14', expected: 3.1 },
    { key: 'freehandSatinWidthMm', stored: 'wide', expected: null },
    { key: 'freehandPressure', stored: 'true', expected: true },
    { key: 'shapeGripsLocked', stored: '1', expected: true },
    { key: 'rotationQuarters', stored: '5', expected: 0 },
    { key: 'rotationQuarters', stored: '3', expected: 3 },
    { key: 'rotationByTab', stored: '{"a":-1,"b":6,"c":"x"}', expected: { a: 3, b: 2 } },
    { key: 'rotationByTab', stored: '[1', expected: {} },
    { key: 'collapsedSections', stored: '["fill",3,"satin"]', expected: { fill: true, satin: true } },
  ];
  it.each(reads)('$key stored as $stored reads $expected', ({ key, stored, expected }) => {
    if (stored !== null) storage.setItem(PERSISTED[key].key, stored);
    expect(get(createViewState())[key]).toEqual(expected);
  });

  it('a throwing storage gives every default and keeps the store working', () => {
    storage.setItem('loomquill.stitchView', '0');
    storage.failing = true;
    const view = createViewState();
    expect(get(view).stitchView).toBe(true);
    view.setDarkCanvas(true);
    expect(get(view).darkCanvas).toBe(true);
  });

  it('writes the switches back in their encodings; an empty width or colour clears the key', () => {
    const view = createViewState();
    view.setFreehandSatinWidthMm('8.27');
    expect(storage.getItem('loomquill.freehandSatinWidthMm')).toBe('8');
    view.setFreehandSatinWidthMm('');
    expect(storage.getItem('loomquill.freehandSatinWidthMm')).toBeNull();
    expect(get(view).freehandSatinWidthMm).toBeNull();
    view.setFreehandColorId('c1');
    view.setFreehandColorId(null);
    expect(storage.getItem('loomquill.freehandColor')).toBeNull();
    view.setFreehandPressure(true);
    expect(storage.getItem('tessaline.freehandPressure.v1')).toBe('true');
    view.toggleSection('fill');
    view.toggleSection('satin');
    view.toggleSection('fill');
    expect(storage.getItem('tessaline.collapsedSections.v1')).toBe('["satin"]');
  });

  it('quarter turns wrap and travel per tab', () => {
    const view = createViewState();
    view.setRotationQuarters(-1);
    expect(get(view).rotationQuarters).toBe(3);
    view.carryRotationToTab('a', 'b');
    expect(get(view).rotationQuarters).toBe(0);
    view.setRotationQuarters(6);
    view.carryRotationToTab('b', 'a');
    expect(get(view).rotationQuarters).toBe(3);
    expect(JSON.parse(storage.getItem('loomquill.rotationByTab')!)).toEqual({ a: 3, b: 2 });
    view.carryRotationToTab(null, 'b');
    expect(get(view).rotationQuarters).toBe(2);
  });
});

describe('view-state invariants', () => {
  it('stitch view and dim objects exclude each other', () => {
    const view = createViewState();
    view.setDimObjects(true);
    expect(get(view)).toMatchObject({ dimObjects: true, stitchView: false });
    view.setStitchView(true);
    expect(get(view)).toMatchObject({ dimObjects: false, stitchView: true });
  });

  it('each pending pick clears the ones it excludes', () => {
    const view = createViewState();
    view.setPendingPathBind('p');
    view.setPendingPatternMotif('m');
    view.setPendingRadialPick('r');
    expect(get(view)).toMatchObject({ pendingRadialPick: 'r', pendingPathBind: null, pendingPatternMotif: null });
    view.setFillGuideError('e');
    view.setPendingFillGuide('g');
    expect(get(view)).toMatchObject({ pendingFillGuide: 'g', fillGuideError: null, pendingRadialPick: null });
    view.setKnifePathError('k');
    view.setPendingRadialPick('r2');
    expect(get(view)).toMatchObject({ pendingFillGuide: null, pendingKnifePath: false });
    view.setPendingKnifePath(true);
    expect(get(view)).toMatchObject({ pendingKnifePath: true, knifePathError: null, pendingRadialPick: null });
  });

  it('the stitch overlap never exceeds the hoop overlap', () => {
    const view = createViewState({ multiHoopEnabled: false, multiHoopOverlapMm: 20, stitchOverlapMm: 10, multiHoopKeepWhole: true });
    view.setMultiHoop({ hoopOverlapMm: 6 });
    expect(get(view).multiHoop).toMatchObject({ hoopOverlapMm: 6, stitchOverlapMm: 6 });
    view.setMultiHoop({ hoopOverlapMm: 30 });
    expect(get(view).multiHoop.stitchOverlapMm).toBe(6);
  });

  it('floating panels start at 96 + 28 n and only floating panels move', () => {
    const view = createViewState();
    view.setPanelFloating('a', true);
    view.setPanelFloating('b', true);
    view.setPanelFloating('c', true, { x: 5, y: 6 });
    expect(get(view).floatingPanels).toEqual({ a: { x: 96, y: 104 }, b: { x: 124, y: 132 }, c: { x: 5, y: 6 } });
    view.setPanelFloating('a', false);
    view.setPanelPos('a', { x: 1, y: 1 });
    view.setPanelPos('b', { x: 2, y: 2 });
    expect(get(view).floatingPanels).toEqual({ b: { x: 2, y: 2 }, c: { x: 5, y: 6 } });
  });

  it('an unchanged stitch-picture list notifies nobody; the user view sticks', () => {
    const view = createViewState();
    let calls = 0;
    const stop = view.subscribe(() => calls++);
    view.setStitchPictureIds('a\nb');
    view.setStitchPictureIds('a\nb');
    expect(calls).toBe(2);
    stop();
    view.setViewport({ scale: 2, tx: 0, ty: 0 });
    view.setViewport({ scale: 3, tx: 0, ty: 0 }, false);
    expect(get(view).userView).toBe(true);
    view.applyFit({ scale: 1, tx: 0, ty: 0 }, 1);
    expect(get(view).userView).toBe(false);
    view.setSymmetryView('t', { enabled: true });
    expect(get(view).symmetryByTab.t).toEqual({ axisId: null, enabled: true, selected: false });
  });
});
