// The recovery slots as the recent-projects list reads and writes them: an
// asynchronous view of the page's recovery storage, whose copy answers reads
// and whose writes reach the native slots in the background.
//
//   const text = await recoveryStorage().read('loomquill:recent');
//   await recoveryStorage().write('loomquill:recent', JSON.stringify(list));
import { recoveryStorage as pageRecoveryStorage } from './recoveryStorage';

export interface SlotStorage {
  read(slot: string): Promise<string | null>;
  write(slot: string, text: string): Promise<void>;
}

const slots: SlotStorage = {
  read: async (slot) => pageRecoveryStorage().getItem(slot),
  write: async (slot, text) => pageRecoveryStorage().setItem(slot, text),
};

export function recoveryStorage(): SlotStorage {
  return slots;
}
