// A number for each immutable record, given the first time it is asked for
// and kept for the record's life. Design data is never mutated (an edit makes
// new records along the changed path), so job and cache keys built from these
// numbers change exactly when the inputs change, without hashing any content.
//
//   const key = `compile:${objectIdentity(project)}:${callerKey}`;
//
// The table holds its records weakly: an entry goes with its record.

const numbers = new WeakMap<object, number>();
let last = 0;

/** The record's number: 1, 2, 3 … in the order records are first asked about. */
export function objectIdentity(record: object): number {
  let n = numbers.get(record);
  if (n === undefined) numbers.set(record, (n = ++last));
  return n;
}
