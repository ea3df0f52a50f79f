// The drawing in progress in joined mode, previewed as the joined result in
// every sector: the draft (a box, a freehand stroke, or the pen's path with
// its rubber band, closed along the sector edge as it would finish) is sent
// to the stitch worker as a temporary source, and its members' outlines come
// back. One request at a time; a newer draft waits for the answer and the
// answers of older drafts are dropped.
import type { DesignObject, Path, SymmetryAxis } from '../../document/model';
import type { StitchParams } from '../../document/model/params';
import { closePathAlongSector } from '../../document/symmetry/sectorDrawing';

export type JoinedPreviewRequest = (source: DesignObject, axis: SymmetryAxis, sector: number) => Promise<readonly Path[]>;

/** The temporary source of a draft: closed drafts as fills, open ones as running lines, an open pen path closed along the edge first. */
export function draftSource(draft: Path, axis: SymmetryAxis, sector: number, params: { closed: StitchParams; open: StitchParams }): DesignObject {
  const path = draft.subpaths.some((s) => s.closed) ? draft : closePathAlongSector(draft, axis, sector);
  const closed = path.subpaths.some((s) => s.closed);
  return { id: 'joined-draft', name: '', colorId: '', path, params: closed ? params.closed : params.open, visible: true, locked: false };
}

export class JoinedDraftPreview {
  private running = false;
  private waiting: { source: DesignObject; axis: SymmetryAxis; sector: number } | null = null;
  private generation = 0;

  constructor(
    private readonly request: JoinedPreviewRequest,
    private readonly onPaths: (paths: readonly Path[] | null) => void,
  ) {}

  update(source: DesignObject, axis: SymmetryAxis, sector: number): void {
    this.waiting = { source, axis, sector };
    this.pump();
  }

  /** Ends the preview: pending answers are dropped. */
  clear(): void {
    this.generation++;
    this.waiting = null;
    this.onPaths(null);
  }

  private pump(): void {
    if (this.running || !this.waiting) return;
    const { source, axis, sector } = this.waiting;
    this.waiting = null;
    this.running = true;
    const generation = this.generation;
    void this.request(source, axis, sector)
      .then(
        (paths) => generation === this.generation && this.onPaths(paths),
        () => undefined,
      )
      .finally(() => {
        this.running = false;
        if (generation === this.generation) this.pump();
      });
  }
}
