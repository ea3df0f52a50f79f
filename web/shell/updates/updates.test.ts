// The update check: the manifest's rules and the version order, the store's
// one check at a time, the announcement record and the notice's timing.
import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dayText, recordAnnouncement, shouldAnnounce } from './announcement';
import { openReleaseDownload } from './download';
import { isNewerVersion, parseUpdateManifest, type UpdatePlatform } from './manifest';
import { ATTEMPT_MS, createNoticeTiming, NOTICE_MS, type NoticeEnvironment } from './noticeTiming';
import { createUpdateStore, desktopUpdatesSupported, type ManifestAnswer } from './updateStore';

const ORIGIN = 'https://updates.test';
const entry = (version: string, path = `/downloads/Tessaline_${version}_amd64.deb`) => ({ version, path });
const manifestOf = (platforms: object, schema: unknown = 1) => ({ schema, platforms });

describe('a check', () => {
  const check = async (answer: ManifestAnswer | Error) => {
    const store = createUpdateStore({
      supported: () => true,
      fetchManifest: () => (answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer)),
      origin: ORIGIN,
      runningVersion: '1.0.15',
    });
    await store.check();
    return get(store);
  };

  it.each<[string, unknown, UpdatePlatform, string, string | null]>([
    ['a newer linux release', manifestOf({ linux: entry('1.0.16') }), 'linux', 'available', '1.0.16'],
    ['the running version', manifestOf({ linux: entry('1.0.15') }), 'linux', 'current', null],
    ['parts compare as numbers', manifestOf({ linux: entry('1.0.9') }), 'linux', 'current', null],
    ['a minor step', manifestOf({ linux: entry('1.1.0') }), 'linux', 'available', '1.1.0'],
    ['no member for this platform', manifestOf({ macos: { version: '9.0.0', path: '/downloads/Tessaline_9.0.0_universal.dmg' } }), 'linux', 'current', null],
    ['the macos form', manifestOf({ macos: { version: '1.0.16', path: '/downloads/Tessaline_1.0.16_universal.dmg' } }), 'macos', 'available', '1.0.16'],
    ['the windows form', manifestOf({ windows: { version: '1.0.16', path: '/downloads/Tessaline_1.0.16_x64-setup.exe' } }), 'windows', 'available', '1.0.16'],
    ['a leading zero', manifestOf({ linux: entry('1.0.016') }), 'linux', 'failed', null],
    ['two parts', manifestOf({ linux: entry('1.1', '/downloads/Tessaline_1.1_amd64.deb') }), 'linux', 'failed', null],
    ['a suffix', manifestOf({ linux: entry('1.0.16-rc1') }), 'linux', 'failed', null],
    ['a leading v', manifestOf({ linux: entry('v1.0.16') }), 'linux', 'failed', null],
    ['a part of seven digits', manifestOf({ linux: entry('1.0.1000000') }), 'linux', 'failed', null],
    ['another folder', manifestOf({ linux: entry('1.0.16', '/files/Tessaline_1.0.16_amd64.deb') }), 'linux', 'failed', null],
    ['another version in the path', manifestOf({ linux: entry('1.0.16', '/downloads/Tessaline_1.0.17_amd64.deb') }), 'linux', 'failed', null],
    ['the file of another platform', manifestOf({ linux: entry('1.0.16', '/downloads/Tessaline_1.0.16_universal.dmg') }), 'linux', 'failed', null],
    ['schema 2', manifestOf({ linux: entry('1.0.16') }, 2), 'linux', 'failed', null],
    ['no platforms', { schema: 1 }, 'linux', 'failed', null],
    ['an entry that is no object', manifestOf({ linux: '1.0.16' }), 'linux', 'failed', null],
    ['not an object', [1], 'linux', 'failed', null],
  ])('%s', async (_, manifest, platform, result, version) => {
    const state = await check({ manifest, platform });
    expect(state).toMatchObject({ checking: false, result });
    const path = (manifest as { platforms?: Record<string, { path: string }> }).platforms?.[platform]?.path;
    expect(state.release).toEqual(version ? { version, url: ORIGIN + path } : null);
  });

  it('fails on a native failure or an unknown platform', async () => {
    expect((await check(new Error('updates.failed'))).result).toBe('failed');
    expect((await check({ manifest: manifestOf({ linux: entry('1.0.16') }), platform: 'beos' })).result).toBe('failed');
  });

  it('runs one request for two quick calls and keeps a found release when a later check fails', async () => {
    let calls = 0;
    let answer: Promise<ManifestAnswer> = Promise.resolve({ manifest: manifestOf({ linux: entry('1.0.16') }), platform: 'linux' });
    const store = createUpdateStore({ supported: () => true, fetchManifest: () => (calls++, answer), origin: ORIGIN, runningVersion: '1.0.15' });
    const first = store.check();
    expect(store.check()).toBe(first);
    expect(get(store).checking).toBe(true);
    await first;
    expect(calls).toBe(1);
    answer = Promise.reject(new Error('updates.failed'));
    await store.check();
    expect(calls).toBe(2);
    expect(get(store)).toMatchObject({ result: 'failed', release: { version: '1.0.16' }, checking: false });
  });

  it('does nothing where the feature is not offered', async () => {
    const fetchManifest = vi.fn();
    const store = createUpdateStore({ supported: () => false, fetchManifest, origin: ORIGIN, runningVersion: '1.0.15' });
    await store.check();
    expect(fetchManifest).not.toHaveBeenCalled();
    expect(get(store).result).toBe('idle');
  });
});

describe('the version order', () => {
  it.each([
    ['1.0.16', '1.0.15', true],
    ['1.0.15', '1.0.15', false],
    ['1.0.9', '1.0.15', false],
    ['2.0.0', '1.999999.999999', true],
    ['1.0.16', 'v1.0.15', false],
    ['01.0.16', '1.0.15', false],
  ])('%s after %s: %s', (a, b, newer) => expect(isNewerVersion(a, b)).toBe(newer));
});

describe('where the check exists', () => {
  const env = (platform: string, userAgent = '', shell = true, maxTouchPoints = 0) => ({ platform, userAgent, shell, maxTouchPoints, coarsePointer: false });
  it.each([
    ['the Linux shell', env('Linux x86_64'), true],
    ['the Windows shell', env('Win32'), true],
    ['the Mac shell', env('MacIntel', 'Macintosh'), true],
    ['a plain browser', env('Linux x86_64', '', false), false],
    ['an Android shell', env('Linux armv8l', 'Android 14'), false],
    ['an iPad shell', env('MacIntel', 'Macintosh', true, 5), false],
  ])('%s: %s', (_, e, supported) => expect(desktopUpdatesSupported(e)).toBe(supported));
});

describe('opening the download', () => {
  it('opens a release that passes the rules again and refuses one elsewhere', async () => {
    const open = vi.fn(() => Promise.resolve());
    const url = `${ORIGIN}/downloads/Tessaline_1.0.16_amd64.deb`;
    await openReleaseDownload({ version: '1.0.16', url }, ORIGIN, open);
    expect(open).toHaveBeenCalledWith(url);
    await expect(openReleaseDownload({ version: '1.0.16', url: 'https://elsewhere.test/downloads/Tessaline_1.0.16_amd64.deb' }, ORIGIN, open)).rejects.toThrow(
      'updates.invalid',
    );
    await expect(openReleaseDownload({ version: '1.0.17', url }, ORIGIN, open)).rejects.toThrow('updates.invalid');
    expect(open).toHaveBeenCalledTimes(1);
    expect(parseUpdateManifest(manifestOf({ linux: entry('1.0.16') }), 'linux', ORIGIN)?.url).toBe(url);
  });
});

describe('the announcement record', () => {
  const now = new Date(2026, 2, 5, 10);
  const today = dayText(now);
  const yesterday = dayText(new Date(2026, 2, 4, 10));
  it('writes the day without leading zeros', () => expect(today).toBe('2026-3-5'));
  it.each([
    ['nothing stored', null, '1.0.16', true],
    ['today lists it', JSON.stringify({ day: today, versions: ['1.0.16'] }), '1.0.16', false],
    ['today lists another', JSON.stringify({ day: today, versions: ['1.0.16'] }), '1.0.17', true],
    ['yesterday lists it', JSON.stringify({ day: yesterday, versions: ['1.0.16'] }), '1.0.16', true],
    ['the old form of today', `1.0.16@${today}`, '1.0.16', false],
    ['the old form of yesterday', `1.0.16@${yesterday}`, '1.0.16', true],
    ['not JSON', '{', '1.0.16', true],
  ])('%s', (_, stored, version, announce) => expect(shouldAnnounce(stored, version, now)).toBe(announce));

  it.each([
    ['adds to today', JSON.stringify({ day: today, versions: ['1.0.16', 7, 'x'] }), ['1.0.16', '1.0.17']],
    ['starts afresh on another day', JSON.stringify({ day: yesterday, versions: ['1.0.16'] }), ['1.0.17']],
    ['takes over the old form', `1.0.16@${today}`, ['1.0.16', '1.0.17']],
    ['keeps no repeat', JSON.stringify({ day: today, versions: ['1.0.17', '1.0.17'] }), ['1.0.17']],
  ])('%s', (_, stored, versions) => expect(JSON.parse(recordAnnouncement(stored, '1.0.17', now))).toEqual({ day: today, versions }));

  it('keeps the last 1,024 versions', () => {
    const many = Array.from({ length: 1100 }, (_, i) => `1.0.${i}`);
    const { versions } = JSON.parse(recordAnnouncement(JSON.stringify({ day: today, versions: many }), '2.0.0', now));
    expect(versions).toHaveLength(1025);
    expect(versions[0]).toBe('1.0.76');
  });
});

describe('the notice', () => {
  let env: NoticeEnvironment & { visible: boolean; modal: boolean; record: string | null };
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date(2026, 2, 5, 10) });
    const e = {
      visible: true,
      modal: false,
      record: null as string | null,
      pageVisible: () => e.visible,
      modalOpen: () => e.modal,
      readRecord: () => e.record,
      writeRecord: (text: string) => void (e.record = text),
      now: () => Date.now(),
    };
    env = e;
  });
  afterEach(() => vi.useRealTimers());

  it('waits for a modal dialog to close, shows once a day and hides after 12 seconds', () => {
    const notice = createNoticeTiming(env);
    env.modal = true;
    notice.offer('1.0.16');
    vi.advanceTimersByTime(5 * ATTEMPT_MS);
    expect(get(notice.shown)).toBeNull();
    expect(env.record).toBeNull();
    env.modal = false;
    vi.advanceTimersByTime(ATTEMPT_MS);
    expect(get(notice.shown)).toBe('1.0.16');
    expect(JSON.parse(env.record!).versions).toEqual(['1.0.16']);
    vi.advanceTimersByTime(NOTICE_MS - 500);
    expect(get(notice.shown)).toBe('1.0.16');
    vi.advanceTimersByTime(500);
    expect(get(notice.shown)).toBeNull();
    notice.offer('1.0.16');
    vi.advanceTimersByTime(ATTEMPT_MS);
    expect(get(notice.shown)).toBeNull();
  });

  it('pauses its countdown while hovered, focused or behind a dialog and goes on with the time left', () => {
    const notice = createNoticeTiming(env);
    notice.offer('1.0.16');
    vi.advanceTimersByTime(4_000);
    notice.setHovered(true);
    vi.advanceTimersByTime(60_000);
    notice.setHovered(false);
    vi.advanceTimersByTime(4_000);
    notice.setFocused(true);
    vi.advanceTimersByTime(30_000);
    notice.setFocused(false);
    env.visible = false;
    notice.recheck();
    vi.advanceTimersByTime(30_000);
    env.visible = true;
    notice.recheck();
    vi.advanceTimersByTime(3_750);
    expect(get(notice.shown)).toBe('1.0.16');
    vi.advanceTimersByTime(500);
    expect(get(notice.shown)).toBeNull();
  });

  it('closes at once from its close button', () => {
    const notice = createNoticeTiming(env);
    notice.offer('1.0.16');
    notice.close();
    expect(get(notice.shown)).toBeNull();
  });
});
