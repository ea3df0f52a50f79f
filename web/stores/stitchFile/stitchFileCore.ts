// The stitch-file store's state, the services it is given, and the core its
// sections (the store itself and its live operations) share.
import type { Diagnostic } from '../../engine/diagnostics';
import type { DesignObject, Hoop, Stitch } from '../../document/model';
import type { BlockReshaping } from '../../engine/stitchBlocks';
import type { PieceConversion } from '../../document/stitchFiles/pieceObjects';
import type { StitchBlock } from '../../document/stitchFiles/stitchBlocks';
import type { StitchDocument } from '../../document/stitchFiles/stitchDocument';

export interface StitchTab {
  readonly id: string;
  readonly doc: StitchDocument;
  /** The document as last opened or saved: the tab is dirty while `doc` is another record. */
  readonly saved: StitchDocument;
  /** Oldest first. */
  readonly past: readonly StitchDocument[];
  /** Next first. */
  readonly future: readonly StitchDocument[];
  readonly selectedIds: readonly string[];
  readonly filePath?: string;
}

export interface StitchFileState {
  readonly docs: Readonly<Record<string, StitchTab>>;
  readonly tabs: readonly string[];
  readonly activeId: string | null;
  /** An asynchronous live computation runs. */
  readonly liveWorkBusy: boolean;
  /** The last live computation's failure: its message, or "stale" when its result no longer fitted. */
  readonly liveWorkError: string | null;
  readonly liveWorkDiagnostic: Diagnostic | null;
}

/** What the store needs of the engine and the settings; the page passes the real ones, tests their own. */
export interface StitchFileServices {
  readonly conversion: () => PieceConversion & { readonly reshaping: BlockReshaping };
  /** Each object's stitches computed in the stitch worker (quilt and redwork objects). */
  bake(objects: readonly DesignObject[], signal: AbortSignal, objectIds: readonly string[]): Promise<Stitch[][]>;
  defaultHoop(): Hoop;
}

/** The shared state and steps the store's sections work on. */
export interface StitchStoreCore {
  readonly state: StitchFileState;
  readonly services: StitchFileServices;
  set(next: StitchFileState): void;
  active(): StitchTab | null;
  /** Replaces the active tab's entry. */
  setActiveTab(tab: StitchTab): void;
  /**
   * One undo step to `next`, through the document commit (block colours
   * join the palette and the recent colours) unless `plain`; `selection`
   * replaces the selection, else it keeps the ids that still exist.
   */
  commitDoc(next: StitchDocument, options?: { selection?: readonly string[]; keepSelection?: boolean; plain?: boolean }): void;
  /** The active document with a new block list, one undo step; nothing when the list is the same record. */
  commitBlocks(blocks: readonly StitchBlock[], selection?: readonly string[]): void;
  /** Raises the live-work serial and fires the previous signal; answers the new serial and signal. */
  startLiveWork(): { serial: number; signal: AbortSignal };
  stopLiveWork(): void;
  isCurrent(serial: number): boolean;
  clearLiveState(): void;
  /** Clears the live-work error and diagnostic; a bake still running stays busy. */
  clearLiveError(): void;
  convertPiece(piece: StitchBlock): StitchBlock | null;
}
