// Palette entries: a design's thread colours, each with the catalogue thread
// it stands for when it has one.

export interface ThreadIdentity {
  readonly manufacturer: string;
  readonly series: string;
  readonly code: string;
}
export interface CatalogRef {
  readonly catalogId: string;
  readonly entryId: string;
  readonly revision: string;
}
export interface PaletteEntry {
  readonly id: string;
  readonly name: string;
  readonly hex: string;
  readonly locked?: true;
  readonly thread?: ThreadIdentity;
  readonly catalogRef?: CatalogRef;
}
