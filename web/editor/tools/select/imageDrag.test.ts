import { beforeAll, describe, expect, it } from 'vitest';
import type { BackgroundImage } from '../../../document/model';
import { useTestEngine } from '../../../document/testing/fixtures';
import { toolHarness } from '../testing';
import { imageHandle, rotatedImage, scaledImage, snapImageMove } from './imageDrag';

beforeAll(useTestEngine);

const image: BackgroundImage = { dataUrl: 'data:image/png;base64,', xMm: -20, yMm: -10, widthMm: 40, heightMm: 20, opacity: 1, visible: true };
const withImage = (img: BackgroundImage = image) => toolHarness('select', [], { project: { image: img } });
const stored = (h: ReturnType<typeof withImage>) => h.host.store.get().project.image!;

describe('background image drags', () => {
  it('a press on the image selects and moves it in one step; its right edge snaps to the hoop centre line', () => {
    const h = withImage();
    // At 4 px/mm, 6 px is 1.5 mm: a move of 19 mm brings the left edge to -1, which snaps to 0.
    h.drag({ x: 0, y: 0 }, { x: 19, y: 3.3 });
    expect(h.host.store.get().imageSelected).toBe(true);
    expect(stored(h)).toMatchObject({ xMm: 0, yMm: -6.7 });
    expect(h.steps()).toBe(1);
    h.drag({ x: 20, y: 0 }, { x: 21, y: 0 }, { alt: true });
    expect(stored(h).xMm).toBe(1);
  });

  it('a locked image is not moved: the press starts a band', () => {
    const h = withImage({ ...image, locked: true });
    h.down(0, 0);
    expect(h.machine.path).toBe('select.banding');
  });

  it.each([
    { name: 'a corner keeps the aspect by the larger change', h: 'se' as const, to: { x: 40, y: 0 }, box: { xMm: -20, yMm: -10, widthMm: 60, heightMm: 30 } },
    {
      name: 'an edge derives the other side from the aspect, centred',
      h: 'e' as const,
      to: { x: 0, y: 50 },
      box: { xMm: -20, yMm: -5, widthMm: 20, heightMm: 10 },
    },
    { name: 'never under 5 mm a side', h: 'se' as const, to: { x: -19.9, y: -9.9 }, box: { xMm: -20, yMm: -10, widthMm: 10, heightMm: 5 } },
  ])('scaling: $name', ({ h, to, box }) => {
    const s = scaledImage(image, h, to);
    for (const [k, v] of Object.entries(box)) expect(s[k as keyof typeof box]).toBeCloseTo(v);
  });

  it('a turned image scales in its own frame, its anchor staying put', () => {
    const turned = { ...image, rotationDeg: 90 };
    const anchor = imageHandle(turned, 'nw');
    // Twice the size: the far corner goes (80, 40) from the anchor in the image's frame, turned a quarter.
    const s = scaledImage(turned, 'se', { x: anchor.x - 40, y: anchor.y + 80 });
    expect(s.widthMm).toBeCloseTo(80);
    const moved = imageHandle(s, 'nw');
    expect(moved.x).toBeCloseTo(anchor.x);
    expect(moved.y).toBeCloseTo(anchor.y);
  });

  it('rotation goes in 15 degree steps unless Alt, kept in 0..360; the move snap reaches the hoop edges', () => {
    const c = { x: 0, y: 0 };
    expect(rotatedImage(0, c, { x: 0, y: -10 }, { x: 10, y: -1 }, false)).toBe(90);
    expect(rotatedImage(350, c, { x: 0, y: -10 }, { x: 10, y: -10 }, false)).toBe(30);
    expect(rotatedImage(0, c, { x: 0, y: -10 }, { x: -1, y: -10 }, true)).toBeCloseTo(354.29, 1);
    // The left edge at -49.2 snaps to the hoop's left edge at -50.
    expect(snapImageMove(image, { x: -29.2, y: 0 }, { widthMm: 100, heightMm: 100 }, 1.5).x).toBeCloseTo(-30);
  });
});
