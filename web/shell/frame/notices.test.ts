// The frame's notices: the stored "never again", one request at a time, and
// the tablet-only export-location notice.
import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { createExportLocation, EXPORT_LOCATION_HIDDEN_KEY } from './exportLocation';
import { createNotice } from '../../stores/notices/noticeController';

const memory = () => {
  const items = new Map<string, string>();
  return { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v), items };
};

describe('a notice', () => {
  it('asks with its context, refuses a second request meanwhile and stops asking once turned off', async () => {
    const storage = memory();
    const notice = createNotice<string>('k', () => storage);
    const asked = notice.request('project');
    expect(get(notice.state).context).toBe('project');
    await expect(notice.request('backup')).resolves.toBe(false);
    notice.dismiss(false, true);
    await expect(asked).resolves.toBe(false);
    expect(storage.items.has('k')).toBe(false);
    const again = notice.request('project');
    notice.dismiss(true, true);
    await expect(again).resolves.toBe(true);
    expect(get(notice.state).context).toBeNull();
    expect(storage.items.get('k')).toBe('1');
    await expect(createNotice<string>('k', () => storage).request('project')).resolves.toBe(true);
  });
});

describe('the export-location notice', () => {
  it.each([
    ['a desktop never shows it', false, null, 'files', null],
    ['a tablet shows the asked destination', true, null, 'photos', 'photos'],
    ['a tablet where it was turned off stays quiet', true, '1', 'files', null],
  ])('%s', (_, tablet, stored, asked, shown) => {
    const storage = memory();
    if (stored) storage.setItem(EXPORT_LOCATION_HIDDEN_KEY, stored);
    const notice = createExportLocation({ tabletShell: () => tablet, storage: () => storage });
    notice.show(asked);
    expect(get(notice).destination).toBe(shown);
  });

  it('closing with the box ticked stores the choice and hides it from then on, even when storage fails', () => {
    const storage = memory();
    const notice = createExportLocation({ tabletShell: () => true, storage: () => storage });
    notice.show();
    notice.dismiss(true);
    expect(storage.items.get(EXPORT_LOCATION_HIDDEN_KEY)).toBe('1');
    notice.show();
    expect(get(notice).destination).toBeNull();
    const failing = createExportLocation({
      tabletShell: () => true,
      storage: () => ({
        getItem: () => {
          throw new Error('x');
        },
        setItem: () => {
          throw new Error('x');
        },
      }),
    });
    failing.show();
    failing.dismiss(true);
    failing.show();
    expect(get(failing)).toMatchObject({ destination: null, hidden: true });
  });
});
