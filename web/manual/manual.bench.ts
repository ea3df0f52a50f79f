// The manual's search: one keystroke over the whole German manual (every
// chapter and section), a word that hits many entries and one that hits few
// (target: under 5 ms a keystroke).
import { bench, describe } from 'vitest';
import de from 'manual-data:de';
import { searchManual } from './search';

describe('manual search, one keystroke', () => {
  bench('"Stich" (hits most sections)', () => void searchManual(de.index, 'Stich'));
  bench('"Zugausgleich" (hits two)', () => void searchManual(de.index, 'Zugausgleich'));
  bench('"xq" (hits none)', () => void searchManual(de.index, 'xq'));
});
