// The record of which versions the update notice announced today, kept in
// local storage so the notice shows at most once per version and day. The
// record is {day, versions}; an older form "<version>@<day>" is still read.
import { isVersion } from './manifest';

export const ANNOUNCED_KEY = 'kiv.desktop-update.announced';
const MAX_VERSIONS = 1024;

/** The local calendar day as year-month-day without leading zeros (2026-3-5). */
export const dayText = (now: Date) => `${now.getFullYear()}-${now.getMonth() + 1}-${now.getDate()}`;

/** Today's version list of a stored record, or null when it is not a record of today. */
function todaysVersions(stored: string | null, today: string): unknown[] | null {
  if (stored === null) return null;
  try {
    const record: unknown = JSON.parse(stored);
    if (typeof record !== 'object' || record === null) return null;
    const { day, versions } = record as { day?: unknown; versions?: unknown };
    return day === today && Array.isArray(versions) ? versions : null;
  } catch {
    return null;
  }
}

export function shouldAnnounce(stored: string | null, version: string, now: Date): boolean {
  const today = dayText(now);
  const versions = todaysVersions(stored, today);
  if (versions) return !versions.includes(version);
  return stored !== `${version}@${today}`;
}

/** The stored text after announcing `version` now. */
export function recordAnnouncement(stored: string | null, version: string, now: Date): string {
  const today = dayText(now);
  let versions: string[] = [];
  const listed = todaysVersions(stored, today);
  if (listed) versions = listed.filter(isVersion).slice(-MAX_VERSIONS);
  else if (stored !== null && stored.endsWith(`@${today}`) && !isJson(stored)) versions = [stored.slice(0, stored.indexOf('@'))];
  return JSON.stringify({ day: today, versions: [...new Set([...versions, version])] });
}

function isJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}
