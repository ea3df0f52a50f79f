// The page's side of the recovery slots: named texts the native side keeps
// sealed in the application data folder, which survive a crash or a quit.
// The page asks once for its generation token, and numbers its writes, so
// a stale page instance can never overwrite a newer one's data. Outside the
// shell the slots live in local storage.
//
//   const text = await recoveryStorage.read('loomquill:recent');
//   await recoveryStorage.write('loomquill:recent', JSON.stringify(list));
import { answerBytes } from './bytes';
import { invoke } from './ipc';
import { isShell } from './platform';
import { readStored, writeStored } from './storage';

export interface SlotStorage {
  read(slot: string): Promise<string | null>;
  write(slot: string, text: string): Promise<void>;
}

function nativeSlots(): SlotStorage {
  let generation: Promise<string> | null = null;
  let revision = 0;
  const token = () => (generation ??= invoke<{ token: string }>('recovery_begin').then((g) => g.token));
  return {
    async read(slot) {
      const bytes = answerBytes(await invoke('recovery_read', { slot }));
      return bytes.length === 0 ? null : new TextDecoder().decode(bytes);
    },
    async write(slot, text) {
      await invoke('recovery_write', { slot, token: await token(), revision: ++revision, text });
    },
  };
}

const localSlots: SlotStorage = {
  read: async (slot) => readStored(slot),
  write: async (slot, text) => void writeStored(slot, text),
};

let instance: SlotStorage | null = null;

export function recoveryStorage(): SlotStorage {
  instance ??= isShell() ? nativeSlots() : localSlots;
  return instance;
}
