import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { installDerivedRules, resetDerivedRules } from '../derivedRules';
import { checkFillGuide, deriveFillGuide } from './fillGuides';
import type { Anchor, Path, Point } from '../model';
import { linePath, useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);
afterEach(resetDerivedRules);

const P = (x: number, y: number): Point => ({ x, y });
const straight = (length: number, step = 0.1) => Array.from({ length: Math.round(length / step) + 1 }, (_, i) => P(i * step, 0));

describe('fill guides', () => {
  const square40 = [[P(-20, -20), P(20, -20), P(20, 20), P(-20, 20)]];
  const bent = (deg: number): Path => {
    const t = (deg * Math.PI) / 180;
    return linePath(P(-10, 0), P(0, 0), P(10 * Math.cos(t), 10 * Math.sin(t)));
  };
  const closed: Path = { subpaths: [{ ...linePath(P(0, 0), P(10, 0), P(10, 10)).subpaths[0]!, closed: true }] };

  it.each<[string, Path, string | null, number?]>([
    ['a straight guide', linePath(P(-10, 0), P(10, 0)), null],
    ['an inner corner of 10°', bent(10), 'corner', 10],
    ['a closed guide', closed, 'closed'],
    ['a 0.8 mm guide', linePath(P(0, 0), P(0.8, 0)), 'tooShort'],
    ['a single anchor', { subpaths: [{ closed: false, anchors: [linePath(P(0, 0)).subpaths[0]!.anchors[0] as Anchor] }] }, 'tooShort'],
  ])('%s', (_n, guide, kind, angle) => {
    const issue = checkFillGuide(square40, guide);
    expect(issue?.kind ?? null).toBe(kind);
    if (angle !== undefined && issue?.kind === 'corner') expect(issue.angleDeg).toBeCloseTo(angle);
  });

  it('reports a bend tighter than the fill reaches on its inside', () => {
    const k = 2 * 0.5523;
    const turn: Path = {
      subpaths: [
        {
          closed: false,
          anchors: [
            { p: P(-2, 0), hIn: null, hOut: P(-2, k), smooth: true },
            { p: P(0, 2), hIn: P(-k, 2), hOut: P(k, 2), smooth: true },
            { p: P(2, 0), hIn: P(2, k), hOut: null, smooth: true },
          ],
        },
      ],
    };
    const issue = checkFillGuide(square40, turn);
    if (issue?.kind !== 'tight') throw new Error(`expected a tight bend, got ${issue?.kind}`);
    expect(issue.radiusMm).toBeCloseTo(2, 0);
    expect(issue.reachMm).toBeGreaterThan(issue.radiusMm);
  });

  it.each<[string, { points: Point[]; meanWidthMm: number }[] | null, string]>([
    ['no centre line: round', null, 'round'],
    ['a short main line: too small', [{ points: straight(3, 1), meanWidthMm: 0 }], 'tooSmall'],
    [
      'a main line under 60 % of all: branched',
      [
        { points: straight(10, 1), meanWidthMm: 0 },
        { points: straight(9, 1), meanWidthMm: 0 },
      ],
      'branched',
    ],
    ['a line shorter than five widths: round', [{ points: straight(10, 1), meanWidthMm: 4 }], 'round'],
    ['a long thin strip: a guide', [{ points: straight(30, 1), meanWidthMm: 2 }], 'ok'],
  ])('derives %s', (_n, lines, expected) => {
    installDerivedRules({ centerLines: () => lines });
    const strip = [[P(-1, -1), P(31, -1), P(31, 1), P(-1, 1)]];
    const r = deriveFillGuide(strip);
    expect(r.ok ? 'ok' : r.reason).toBe(expected);
  });
});
