// System fonts the iPad could not read: remembered so that the font lists can
// skip them until the user asks to retry.
//
// Stored as a JSON array of {name, postScriptName} under one key; at most 512
// records, unique by postScriptName.

import { readStored, writeStored } from './storage';

export const FAILED_FONTS_KEY = 'tessa-line.failed-system-fonts.v1';
const MAX_RECORDS = 512;
const MAX_FIELD = 1024;
const MAX_STORED_TEXT = 1_048_576;

export interface FailedFont {
  readonly name: string;
  readonly postScriptName: string;
}

const validField = (v: unknown): v is string => typeof v === 'string' && v.length > 0 && v.length <= MAX_FIELD;
const isValidRecord = (v: unknown): v is FailedFont =>
  typeof v === 'object' && v !== null && validField((v as FailedFont).name) && validField((v as FailedFont).postScriptName);

function load(): FailedFont[] {
  const text = readStored(FAILED_FONTS_KEY);
  if (text === null || text.length > MAX_STORED_TEXT) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const seen = new Set<string>();
  const out: FailedFont[] = [];
  for (const r of parsed.filter(isValidRecord).slice(0, MAX_RECORDS)) {
    if (seen.has(r.postScriptName)) continue;
    seen.add(r.postScriptName);
    out.push({ name: r.name, postScriptName: r.postScriptName });
  }
  return out;
}

let failed: FailedFont[] | null = null;
const listeners = new Set<() => void>();
const list = () => (failed ??= load());

function publish(next: FailedFont[]): void {
  failed = next;
  writeStored(FAILED_FONTS_KEY, JSON.stringify(next));
  for (const listener of listeners) listener();
}

export function failedFonts(): readonly FailedFont[] {
  return list();
}

const listedIn = (records: readonly FailedFont[], postScriptName: string) => records.some((r) => r.postScriptName === postScriptName);

export function isFailedFont(postScriptName: string): boolean {
  return listedIn(list(), postScriptName);
}

/** Adds a record unless it is invalid, already listed, or the list is full. */
export function addFailedFont(record: unknown): void {
  const current = list();
  if (!isValidRecord(record) || current.length >= MAX_RECORDS || listedIn(current, record.postScriptName)) return;
  publish([...current, { name: record.name, postScriptName: record.postScriptName }]);
}

export function clearFailedFonts(): void {
  if (list().length > 0) publish([]);
}

/** Calls `listener` after every change; answers the unsubscribe action. */
export function onFailedFontsChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
