// Guarded access to the page's local storage.
//
// Every read and write of a persistent key goes through here: a storage that
// is missing or throws (private mode, quota, a sandbox without storage) reads
// as empty, and writes that fail are dropped. Callers therefore never need a
// try block of their own, and the editor keeps working without persistence.

function storageArea(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored text of `key`, or null when it is absent or storage fails. */
export function readStored(key: string): string | null {
  try {
    return storageArea()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores `value` under `key`; answers whether the write succeeded. */
export function writeStored(key: string, value: string): boolean {
  try {
    const area = storageArea();
    if (!area) return false;
    area.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Removes `key`; failures are ignored. */
export function removeStored(key: string): void {
  try {
    storageArea()?.removeItem(key);
  } catch {
    // A storage that refuses the removal keeps its value; nothing to do.
  }
}
