// The stored acceptance of the terms of use and the decision whether the
// terms must be shown.
//
// The record lives in local storage as JSON. A value that is not JSON, or
// whose hash or time is not text, counts as no acceptance; one whose hash is
// not that of the current binding text asks again.
//
//   if (termsNeeded(bindingTermsHash())) showGate();
//   acceptTerms(bindingTermsHash(), '1.0.15', 'en');
import { readStored, writeStored } from '../../platform/storage';

export const TERMS_RECORD_KEY = 'tessaline.eula.v1';

export interface TermsRecord {
  readonly hash: string;
  readonly acceptedAt: string;
  readonly appVersion: string;
  readonly lang: string;
}

/** The stored record, or null when there is none or it is malformed. */
export function readTermsRecord(stored: string | null = readStored(TERMS_RECORD_KEY)): TermsRecord | null {
  if (stored === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.hash !== 'string' || typeof v.acceptedAt !== 'string') return null;
  const text = (x: unknown) => (typeof x === 'string' ? x : '');
  return { hash: v.hash, acceptedAt: v.acceptedAt, appVersion: text(v.appVersion), lang: text(v.lang) };
}

/** Whether the gate must be shown for the terms whose hash is `currentHash`. */
export function termsNeeded(currentHash: string, record: TermsRecord | null = readTermsRecord()): boolean {
  return record?.hash !== currentHash;
}

/** Stores the acceptance; a storage that refuses it only means the gate asks again next start. */
export function acceptTerms(hash: string, appVersion: string, lang: string, now: Date = new Date()): TermsRecord {
  const record: TermsRecord = { hash, acceptedAt: now.toISOString(), appVersion, lang };
  writeStored(TERMS_RECORD_KEY, JSON.stringify(record));
  return record;
}

/**
 * Whether the terms box has been read: its content fits (within 2 pixels) or
 * its lower edge is within 24 pixels of the end.
 */
export function scrolledToEnd(box: { scrollTop: number; scrollHeight: number; clientHeight: number }): boolean {
  if (box.scrollHeight <= box.clientHeight + 2) return true;
  return box.scrollTop + box.clientHeight >= box.scrollHeight - 24;
}
