import { describe, expect, it } from 'vitest';
import { exportTimestamp, safeFileName, timestampedFileName } from './fileNames';

describe('safeFileName', () => {
  it.each([
    { name: 'forbidden characters and edge dots', input: '  ..Rose: red?  ', expected: 'Rose- red-' },
    { name: 'every forbidden character', input: 'a<b>c:d/e\\f|g?h*i"j\u0001k', expected: 'a-b-c-d-e-f-g-h-i-j-k' },
    { name: 'reserved device name', input: 'CON', expected: '_CON' },
    { name: 'reserved device name with extension', input: 'com1.txt', expected: '_com1.txt' },
    { name: 'device-like longer word stays', input: 'console', expected: 'console' },
    { name: 'only spaces', input: '   ', expected: 'design' },
    { name: 'lone hyphen between spaces', input: ' - ', expected: 'design' },
    { name: 'only a forbidden character', input: '?', expected: 'design' },
    { name: 'decomposed umlaut becomes composed', input: 'Mu\u0308hle', expected: 'M\u00fchle' },
  ])('$name', ({ input, expected }) => {
    expect(safeFileName(input)).toBe(expected);
  });
});

describe('timestamped names', () => {
  const date = new Date(2026, 4, 3, 9, 7);
  it('pads month, day, hour and minute in local time', () => {
    expect(exportTimestamp(date)).toBe('20260503-0907');
  });
  it('joins timestamp, safe name and extension', () => {
    expect(timestampedFileName('Rose/Blatt', '.dst', date)).toBe('20260503-0907_Rose-Blatt.dst');
  });
});
