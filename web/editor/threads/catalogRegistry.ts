// The thread catalogues the editor knows: one registry record per catalogue,
// approved ones with their data module (loaded on first use, then cached) and
// blocked ones with the reason they cannot be offered.
//
//   const threads = await loadCatalog('sulky-40');   // 333 palette entries
//   await loadCatalog('madeira-classic-40');          // rejects: "catalog not cleared"
import type { PaletteEntry } from '../../document/model';

interface RecordBase {
  readonly id: string;
  readonly manufacturer: string;
  readonly series: string;
  readonly checkedAt: string;
}

export interface ApprovedCatalog extends RecordBase {
  readonly status: 'approved';
  /** The first 12 hex digits of the data's SHA-256. */
  readonly revision: string;
  readonly license: 'zlib';
  readonly count: number;
  readonly coverage: 'historical-subset';
  readonly sha256: string;
  readonly sourceRevision: string;
  readonly sourceSha256: string;
  readonly extraction: 'distinct-thread-codes-v2';
}

export interface BlockedCatalog extends RecordBase {
  readonly status: 'blocked';
  readonly reason: string;
}

export type CatalogRecord = ApprovedCatalog | BlockedCatalog;

/** One row of a catalogue's data module. */
export interface CatalogRow {
  readonly code: string;
  readonly hex: string;
  readonly name: string;
}

// Both approved catalogues come from one source file (see catalogues/README.md).
const SOURCE = {
  license: 'zlib',
  coverage: 'historical-subset',
  sourceRevision: 'ba693b73c5f0d3062345458d1b37aeaa129c052f',
  sourceSha256: 'ba6298ae1172b3c24bc810209a636cd8081dba57de2449a9fe6cc1ecab86b02c',
  extraction: 'distinct-thread-codes-v2',
  checkedAt: '2026-12-15',
} as const;

const blocked = (id: string, manufacturer: string, series: string): BlockedCatalog => ({
  id,
  manufacturer,
  series,
  status: 'blocked',
  reason: 'redistribution-unconfirmed',
  checkedAt: SOURCE.checkedAt,
});

export const CATALOGS: readonly CatalogRecord[] = [
  {
    id: 'isacord-40',
    manufacturer: 'AMANN',
    series: 'Isacord 40',
    status: 'approved',
    count: 318,
    ...SOURCE,
    sha256: 'e90b0ee4f65fd490de05ad6137a6382639667d201fe93570503034493453179e',
    revision: 'e90b0ee4f65f',
  },
  {
    id: 'sulky-40',
    manufacturer: 'Gunold',
    series: 'SULKY 40',
    status: 'approved',
    count: 333,
    ...SOURCE,
    sha256: '41c41f6f81945f4aa3013910149391a6682d60429ae53f44d8432b047cb768e4',
    revision: '41c41f6f8194',
  },
  blocked('madeira-classic-40', 'Madeira', 'Classic 40'),
  blocked('madeira-polyneon-40', 'Madeira', 'Polyneon 40'),
  blocked('mettler-poly-sheen', 'Mettler', 'Poly Sheen'),
  blocked('gunold-poly-40', 'Gunold', 'POLY 40'),
  blocked('brother-embroidery', 'Brother', 'Embroidery'),
];

export const approvedCatalogs = () => CATALOGS.filter((c): c is ApprovedCatalog => c.status === 'approved');

/** The data modules, each a separate chunk the page fetches only when the catalogue is opened. */
const DATA: Readonly<Record<string, () => Promise<{ default: readonly CatalogRow[] }>>> = {
  'isacord-40': () => import('./catalogues/isacord-40.json'),
  'sulky-40': () => import('./catalogues/sulky-40.json'),
};

const NOT_CLEARED = 'catalog not cleared';
const loaded = new Map<string, Promise<readonly PaletteEntry[]>>();

/** The catalogue's rows as palette entries, checked against its record. */
export function catalogEntries(record: ApprovedCatalog, rows: readonly CatalogRow[]): readonly PaletteEntry[] {
  if (rows.length !== record.count || new Set(rows.map((r) => r.code)).size !== rows.length) throw new Error('invalid catalog');
  return rows.map((r) => ({
    id: `catalog:${record.id}:${r.code}`,
    hex: r.hex,
    name: r.name,
    thread: { manufacturer: record.manufacturer, series: record.series, code: r.code },
    catalogRef: { catalogId: record.id, entryId: r.code, revision: record.revision },
  }));
}

/** A fresh copy of the catalogue's entries; rejects with "catalog not cleared" or "invalid catalog". */
export async function loadCatalog(id: string): Promise<PaletteEntry[]> {
  const record = CATALOGS.find((c) => c.id === id);
  const data = DATA[id];
  if (record?.status !== 'approved' || !data) throw new Error(NOT_CLEARED);
  let pending = loaded.get(id);
  if (!pending) {
    pending = data().then((m) => catalogEntries(record, m.default));
    // A failed load is not cached, so the next attempt fetches again.
    pending.catch(() => loaded.delete(id));
    loaded.set(id, pending);
  }
  return structuredClone(await pending) as PaletteEntry[];
}
