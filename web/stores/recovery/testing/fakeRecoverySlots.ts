// The native recovery slots for page tests: one generation token, rising
// revisions per slot (older ones answer false), and switches that make the
// next reads or writes fail, as the shell's commands do.
import type { LegacyStorage } from '../recoveryStorage';

export interface FakeSlots {
  readonly slots: Map<string, string>;
  readonly writes: { slot: string; text: string | null; revision: number }[];
  readonly archived: { slot: string; text: string }[];
  production: boolean;
  /** The next calls of `recovery_begin` fail while this is above 0. */
  failBegins: number;
  /** A write whose text is longer than this fails natively (after a delay, as a slow disk would). */
  writeLimit: number;
  invoke<T>(command: string, args?: object): Promise<T>;
}

export function fakeRecoverySlots(initial: Record<string, string> = {}): FakeSlots {
  let token = '';
  let generations = 0;
  const revisions = new Map<string, number>();
  const fake: FakeSlots = {
    slots: new Map(Object.entries(initial)),
    writes: [],
    archived: [],
    production: true,
    failBegins: 0,
    writeLimit: Infinity,
    async invoke<T>(command: string, args: any = {}): Promise<T> {
      switch (command) {
        case 'recovery_begin':
          if (fake.failBegins > 0) {
            fake.failBegins -= 1;
            throw new Error('documents.io');
          }
          token = `token-${++generations}`;
          revisions.clear();
          return { production: fake.production, token } as T;
        case 'recovery_read':
          return new TextEncoder().encode(fake.slots.get(args.slot) ?? '') as T;
        case 'recovery_write': {
          if (args.token !== token || args.revision <= (revisions.get(args.slot) ?? 0)) return false as T;
          revisions.set(args.slot, args.revision);
          await Promise.resolve();
          if (args.text !== null && args.text.length > fake.writeLimit) throw new Error('documents.io');
          fake.writes.push({ slot: args.slot, text: args.text, revision: args.revision });
          if (args.text === null) fake.slots.delete(args.slot);
          else fake.slots.set(args.slot, args.text);
          return true as T;
        }
        case 'recovery_archive':
          fake.archived.push({ slot: args.slot, text: args.text });
          return null as T;
        default:
          throw new Error(`unknown command: ${command}`);
      }
    },
  };
  return fake;
}

/** A page local storage in memory. */
export function memoryLegacy(values: Record<string, string> = {}): LegacyStorage & { values: Map<string, string> } {
  const map = new Map(Object.entries(values));
  return { values: map, read: (k) => map.get(k) ?? null, remove: (k) => void map.delete(k) };
}
