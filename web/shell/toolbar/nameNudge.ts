// The name nudge: before a save or an export of a design still called by
// the default name, the action is parked and a dialog asks for a name.
// "Skip" keeps the name for the rest of the run.
//
//   nameNudge.runNamed(() => save(), projectStore().get().project.designName);
import { writable } from 'svelte/store';
import { NEW_DESIGN_NAME } from '../../document/model';

export function createNameNudge(setDesignName: (name: string) => void) {
  const pending = writable<{ run: () => unknown } | null>(null);
  let skipped = false;
  let parked: (() => unknown) | null = null;
  const resume = () => {
    const run = parked;
    parked = null;
    pending.set(null);
    run?.();
  };
  return {
    pending: { subscribe: pending.subscribe },
    /** Runs `action` now, or parks it behind the dialog when the design has the default name. */
    runNamed(action: () => unknown, designName: string, stitchTabActive = false): void {
      if (stitchTabActive || skipped || designName.trim() !== NEW_DESIGN_NAME) return void action();
      parked = action;
      pending.set({ run: action });
    },
    apply(name: string) {
      const trimmed = name.trim();
      if (trimmed === '') return this.skip();
      setDesignName(trimmed);
      resume();
    },
    skip() {
      skipped = true;
      resume();
    },
  };
}

export type NameNudge = ReturnType<typeof createNameNudge>;
