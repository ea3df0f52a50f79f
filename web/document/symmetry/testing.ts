// The translation key a SymmetryError carries, for tests of refused edits.
import { SymmetryError } from './symmetry';

/** The key of the SymmetryError that `work` throws, another error's text, or null when it throws nothing. */
export function symmetryErrorKey(work: () => unknown): string | null {
  try {
    work();
  } catch (e) {
    return e instanceof SymmetryError ? e.key : String(e);
  }
  return null;
}
