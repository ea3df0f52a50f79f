// The tablet notice that says where an export went (the Files app, the
// photo library, the Downloads folder): shown after a tablet export until
// the user turns it off, which local storage keeps. On the desktop the
// system's own dialog chose the place, so it never shows there.
//
//   showExportLocation();            // after an export's files were written
//   dismissExportLocation(checked);  // the notice closed, "never" ticked or not
import { get, writable } from 'svelte/store';
import { isShell, isTablet } from '../../platform/platform';

export const EXPORT_LOCATION_HIDDEN_KEY = 'tessaline.exportLocation.hidden';

export interface ExportLocationState {
  /** The destination shown ("files", "photos"), or null while no notice shows. */
  readonly destination: string | null;
  /** The display path of the last tablet save, for "files". */
  readonly location: string | null;
  readonly hidden: boolean;
}

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;
interface Platform {
  readonly tabletShell: () => boolean;
  readonly storage: () => StorageLike | undefined;
}

export function createExportLocation({ tabletShell, storage }: Platform) {
  const readHidden = () => {
    try {
      return storage()?.getItem(EXPORT_LOCATION_HIDDEN_KEY) === '1';
    } catch {
      return false;
    }
  };
  const store = writable<ExportLocationState>({ destination: null, location: null, hidden: readHidden() });
  return {
    subscribe: store.subscribe,
    /** Remembers where the last tablet save went, for the "files" notice. */
    noteLocation: (location: string | null) => store.update((s) => ({ ...s, location })),
    show(destination = 'files') {
      if (!tabletShell() || get(store).hidden) return;
      store.update((s) => ({ ...s, destination }));
    },
    dismiss(never: boolean) {
      if (never) {
        try {
          storage()?.setItem(EXPORT_LOCATION_HIDDEN_KEY, '1');
        } catch {
          // The notice then shows again next run.
        }
      }
      store.update((s) => ({ ...s, destination: null, hidden: s.hidden || never }));
    },
  };
}

export const exportLocation = createExportLocation({ tabletShell: () => isTablet() && isShell(), storage: () => globalThis.localStorage });
export const showExportLocation = (destination?: string) => exportLocation.show(destination);
export const dismissExportLocation = (never: boolean) => exportLocation.dismiss(never);
