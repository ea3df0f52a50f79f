import { expect, it } from 'vitest';
import { nextNumber } from './objectNames';

it('counts on from the largest number with the prefix', () => {
  expect(nextNumber(['Muster 2', 'Muster 10', 'Muster x', 'Muster10', 'Farbe 40'], 'Muster')).toBe(11);
  expect(nextNumber([], 'Color')).toBe(1);
});
