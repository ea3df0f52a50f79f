// @vitest-environment happy-dom
// The touch tooltips' content and placement.
import { describe, expect, it } from 'vitest';
import { placeTip, tipContent, tipLimits } from './touchTips';

const texts: Record<string, string> = { 'iconhelp.select.name': 'Select', 'iconhelp.select.text': 'Picks objects.', 'iconhelp.pan.name': 'Pan' };
const translate = (key: string) => texts[key] ?? key;
const element = (html: string) => {
  document.body.innerHTML = html;
  return document.body.querySelector('[data-probe]')!;
};

describe('tip content', () => {
  it.each([
    ['an icon help id gives its name and text', '<button data-probe data-help="select" title="x"></button>', { name: 'Select', body: 'Picks objects.' }],
    ['an id without a text gives the name alone', '<button data-probe data-help="pan"></button>', { name: 'Pan', body: null }],
    ['an unknown id falls back to the title', '<button data-probe data-help="zz" title=" Zoom "></button>', { name: 'Zoom', body: null }],
    ['a title alone is the name', '<span data-probe title="  Hoop  "></span>', { name: 'Hoop', body: null }],
    ['no name, no tip', '<span data-probe></span>', null],
    ['text entry never gets one', '<div contenteditable="true"><b data-probe title="Bold"></b></div>', null],
  ])('%s', (_, html, expected) => expect(tipContent(element(html), translate)).toEqual(expected));
});

describe('tip placement', () => {
  const safe = { x: 0, y: 20, w: 800, h: 600 };
  const tip = { w: 200, h: 60 };
  it.each([
    ['above the target when it fits', { x: 300, y: 300, w: 40, h: 40 }, { x: 220, y: 232 }],
    ['below when the top is too near', { x: 300, y: 40, w: 40, h: 40 }, { x: 220, y: 88 }],
    ['clamped inside the right edge', { x: 780, y: 300, w: 20, h: 20 }, { x: 592, y: 232 }],
    ['a tall target takes the side with more room, clamped', { x: 10, y: 60, w: 40, h: 520 }, { x: 8, y: 552 }],
  ])('%s', (_, target, expected) => expect(placeTip(target, tip, safe)).toEqual(expected));

  it('keeps the tip within 320 px and the window less 16', () => {
    expect(tipLimits({ x: 0, y: 0, w: 1200, h: 800 })).toEqual({ maxW: 320, maxH: 784 });
    expect(tipLimits({ x: 0, y: 0, w: 60, h: 30 })).toEqual({ maxW: 80, maxH: 40 });
  });
});
