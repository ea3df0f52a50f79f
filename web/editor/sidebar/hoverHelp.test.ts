// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import type { Project } from '../../document/model';
import { checkBadge } from './checkBadge';
import { bubblePlace, helpText, hoverCounts, visibleArea } from './hoverHelp';

const element = (attrs: Record<string, string>) => {
  const el = document.createElement('button');
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  return el;
};
const texts: Record<string, string> = { 'iconhelp.shape.name': 'Shapes', 'iconhelp.shape.text': 'Draws a shape.', 'iconhelp.knife.text': 'Cuts.' };
const lookup = (key: string) => texts[key] ?? null;

describe('hover help', () => {
  it.each([
    ['a help name with both texts', { 'data-help': 'shape', title: 'T' }, { name: 'Shapes', body: 'Draws a shape.' }],
    ['a help name without a name text takes the title', { 'data-help': 'knife', title: 'Knife' }, { name: 'Knife', body: 'Cuts.' }],
    ['a title alone', { title: ' Undo ' }, { name: 'Undo', body: null }],
    ['neither', {}, null],
  ])('%s', (_name, attrs, expected) => expect(helpText(element(attrs), lookup)).toEqual(expected));

  const area = visibleArea({ left: 0, top: 0, width: 400, height: 300 }, [10, 20, 0, Number.NaN]);
  it('keeps the safe-area insets and 8 px free', () => expect(area).toEqual({ left: 18, top: 28, width: 374, height: 264 }));

  it.each([
    ['above when it fits, centred', { left: 100, top: 100, width: 20, height: 20 }, { x: 70, y: 52 }],
    ['below when above does not fit', { left: 100, top: 40, width: 20, height: 20 }, { x: 70, y: 68 }],
    ['clamped into the area at the left edge', { left: 0, top: 100, width: 20, height: 20 }, { x: 18, y: 52 }],
    // Neither above nor below fits a tall target: the side with more room, kept inside the area.
    ['above when neither fits and more room is above', { left: 100, top: 70, width: 20, height: 190 }, { x: 70, y: 28 }],
    ['below when neither fits and more room is below', { left: 100, top: 50, width: 20, height: 200 }, { x: 70, y: 252 }],
  ])('places the bubble %s', (_name, target, expected) => expect(bubblePlace(target, { width: 80, height: 40 }, area)).toEqual(expected));

  it.each([
    ['pen', 0, false, true],
    ['pen', 1, false, false],
    ['mouse', 0, false, false],
    ['mouse', 0, true, true],
    ['touch', 0, true, false],
  ])('a %s hover with buttons %d (mouse help %s) counts: %s', (pointerType, buttons, on, counts) => {
    expect(hoverCounts({ pointerType, buttons }, on)).toBe(counts);
  });
});

describe('the check button', () => {
  const project = {} as Project;
  it.each([
    ['no answer yet', null, null],
    ['nothing found', { project, count: 0 }, { state: 'is-ok' }],
    ['three problems', { project, count: 3 }, { state: 'is-warn', count: 3 }],
    ['an answer for an earlier project value', { project: {} as Project, count: 3 }, null],
  ])('%s', (_name, finding, expected) => expect(checkBadge(project, finding)).toEqual(expected));
});
