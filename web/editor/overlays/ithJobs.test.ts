import { describe, expect, it } from 'vitest';
import { createShownIthLines, type IthLines } from './ithJobs';

const ok = (x: number): IthLines => ({
  state: 'ok',
  lines: [
    [
      { x, y: 0 },
      { x, y: 1 },
    ],
  ],
});

describe('the in-the-hoop lines shown', () => {
  it.each([
    [
      'the answer for the current parameters',
      [ok(1)],
      {
        lines: [
          [
            { x: 1, y: 0 },
            { x: 1, y: 1 },
          ],
        ],
        pending: false,
      },
    ],
    ['nothing before any answer', [undefined], null],
    [
      'the last answer, dimmed, while a newer one is pending',
      [ok(1), undefined],
      {
        lines: [
          [
            { x: 1, y: 0 },
            { x: 1, y: 1 },
          ],
        ],
        pending: true,
      },
    ],
    [
      'the newer answer once it comes',
      [ok(1), undefined, ok(2)],
      {
        lines: [
          [
            { x: 2, y: 0 },
            { x: 2, y: 1 },
          ],
        ],
        pending: false,
      },
    ],
    ['nothing after an answer without lines', [ok(1), { state: 'invalid' } as IthLines, undefined], null],
  ])('are %s', (_name, answers, shown) => {
    const show = createShownIthLines();
    let last: ReturnType<typeof show> = null;
    for (const a of answers) last = show('o:cut', a);
    expect(last).toEqual(shown);
    expect(show('other:cut', undefined)).toBeNull();
  });
});
