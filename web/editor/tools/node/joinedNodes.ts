// Node editing of joined-symmetry members. A joined member's outline is made
// by the engine from the link's source, so its anchors are not edited
// directly: each variant a selected member shows draws the source (clipped to
// its sector) mapped by that variant's transform, and a gesture on those
// anchors edits the source, mapped back through the inverse transform and
// held inside the sector. A release commits one `editJoinedSource`.
//
// Anchor keys are "<link id>/joined-node/<variant>:<sub>:<idx>"; one
// selection belongs to one link and one variant.
//
//   const view = joinedNodeView(project, selection);   // what the canvas draws
//   editor.press(pointer)                               // 'joined' starts a drag
import { applyAffine, invertAffine } from '../../../document/affine';
import type { Affine, Anchor, DesignObject, Path, Point, Project, SubPath, SymmetryAxis, SymmetryLink } from '../../../document/model';
import type { Bounds } from '../../../document/paths/paths';
import { shapeGeneratorPath } from '../../../document/generators/shapes';
import { segmentOnBoundary } from '../../../document/symmetry/sectorDrawing';
import { symmetryTransforms } from '../../../document/symmetry/symmetry';
import { clampToSector, clipToSector } from '../../../engine/joinedSymmetry';
import { NodeSnapIndex, nodeSnapRadius } from '../../view/nodeSnapIndex';
import { toScreen } from '../../view/viewport';
import { pxToMm, type EditorHost } from '../host';
import type { ToolKey, ToolPointer } from '../toolTypes';
import { deleteAnchors, dragHandle, insertAnchor, moveAnchors, nearestSegment, openAt, toggleSmooth, type NodeRef } from './nodeEdits';

const HIT_PX = 8;
const CLAMP_PX = 6;
const MOVE_PX = 5;

/** The joined anchors of one variant, and the source path they come from. */
export interface JoinedVariantView {
  readonly linkId: string;
  readonly variant: number;
  /** The transform from the source's sector to this variant. */
  readonly matrix: Affine;
  /** The source clipped to its sector (or the draft of a running drag), in source coordinates. */
  readonly source: Path;
  /** The anchors shown, in design millimetres: anchors between two boundary segments are left out. */
  readonly anchors: readonly JoinedAnchorView[];
}

export interface JoinedAnchorView {
  readonly key: string;
  readonly ref: NodeRef;
  readonly p: Point;
  readonly smooth: boolean;
  /** Handles shown for the anchor (none on boundary segments). */
  readonly hIn: Point | null;
  readonly hOut: Point | null;
}

export const joinedNodeKey = (linkId: string, variant: number, r: NodeRef) => `${linkId}/joined-node/${variant}:${r.sub}:${r.idx}`;

export function parseJoinedNodeKey(key: string): { linkId: string; variant: number; ref: NodeRef } | null {
  const m = /^(.*)\/joined-node\/(\d+):(\d+):(\d+)$/.exec(key);
  return m ? { linkId: m[1]!, variant: Number(m[2]), ref: { sub: Number(m[3]), idx: Number(m[4]) } } : null;
}

/** Whether an object is a member of a joined link (and so edited through its source). */
export const isJoinedMember = (project: Project, o: DesignObject) => !!(o.symmetry && project.symmetryLinks?.[o.symmetry.linkId]?.joined);

/** Whether a handle lies on the chord from a to b: a straight segment written as a curve. */
function onChord(a: Point, b: Point, h: Point | null): boolean {
  if (!h) return true;
  const dx = b.x - a.x,
    dy = b.y - a.y;
  const len = Math.hypot(dx, dy);
  if (len === 0) return Math.hypot(h.x - a.x, h.y - a.y) <= 1e-9;
  const t = ((h.x - a.x) * dx + (h.y - a.y) * dy) / (len * len);
  return t >= 0 && t <= 1 && Math.abs((h.x - a.x) * dy - (h.y - a.y) * dx) / len <= 1e-9 * Math.max(1, len);
}

/**
 * The clip writes every segment as a curve; straight ones lose their handles
 * here, so that moving an anchor keeps its straight sides straight, as on a
 * plain path.
 */
function straightened(path: Path): Path {
  return {
    subpaths: path.subpaths.map((s) => {
      const n = s.anchors.length;
      const straight = s.anchors.map((a, i) => {
        const b = s.anchors[(i + 1) % n]!;
        return (i < n - 1 || s.closed) && onChord(a.p, b.p, a.hOut) && onChord(a.p, b.p, b.hIn);
      });
      return {
        closed: s.closed,
        anchors: s.anchors.map((a, i) => {
          const before = i > 0 ? i - 1 : s.closed ? n - 1 : -1;
          const hIn = before >= 0 && straight[before] ? null : a.hIn;
          const hOut = straight[i] ? null : a.hOut;
          return hIn === a.hIn && hOut === a.hOut ? a : { ...a, hIn, hOut, smooth: a.smooth && !!hIn && !!hOut };
        }),
      };
    }),
  };
}

// The clipped source per link record: links are immutable, so a record keeps its clip.
const clipped = new WeakMap<SymmetryLink, Path>();
function editedSource(link: SymmetryLink, axis: SymmetryAxis): Path {
  let path = clipped.get(link);
  if (!path) {
    const j = link.joined!;
    clipped.set(link, (path = straightened(clipToSector(j.shape ? shapeGeneratorPath(j.shape) : j.source.path, axis, j.sector))));
  }
  return path;
}

function variantAnchors(linkId: string, variant: number, m: Affine, source: Path, axis: SymmetryAxis, sector: number): JoinedAnchorView[] {
  const out: JoinedAnchorView[] = [];
  const onEdge = (s: SubPath, seg: number) => segmentOnBoundary(axis, sector, s.anchors[seg]!, s.anchors[(seg + 1) % s.anchors.length]!);
  source.subpaths.forEach((s, sub) => {
    const n = s.anchors.length;
    s.anchors.forEach((a: Anchor, idx) => {
      const before = idx > 0 ? idx - 1 : s.closed ? n - 1 : -1;
      const inOnEdge = before >= 0 && onEdge(s, before);
      const outOnEdge = (idx < n - 1 || s.closed) && onEdge(s, idx);
      if (s.closed && inOnEdge && outOnEdge) return;
      const map = (p: Point | null) => (p ? applyAffine(m, p) : null);
      out.push({
        key: joinedNodeKey(linkId, variant, { sub, idx }),
        ref: { sub, idx },
        p: applyAffine(m, a.p),
        smooth: a.smooth,
        hIn: inOnEdge ? null : map(a.hIn),
        hOut: outOnEdge ? null : map(a.hOut),
      });
    });
  });
  return out;
}

/**
 * The variants the selected, visible, unlocked joined members show, each
 * with its anchors. A draft {linkId, path} stands in for its link's source.
 */
export function joinedNodeView(project: Project, selection: readonly string[], draft?: { linkId: string; path: Path } | null): JoinedVariantView[] {
  const ids = new Set(selection);
  const variants = new Map<string, Set<number>>();
  for (const o of project.objects) {
    if (!ids.has(o.id) || !o.visible || o.locked || !o.symmetry || !isJoinedMember(project, o)) continue;
    const set = variants.get(o.symmetry.linkId) ?? new Set<number>();
    for (const v of o.symmetry.variants ?? [o.symmetry.variant]) set.add(v);
    variants.set(o.symmetry.linkId, set);
  }
  const views: JoinedVariantView[] = [];
  for (const [linkId, set] of variants) {
    const link = project.symmetryLinks![linkId]!;
    const axis = project.symmetryAxes?.[link.axisId];
    if (!axis) continue;
    const transforms = symmetryTransforms(axis);
    const source = draft?.linkId === linkId ? draft.path : editedSource(link, axis);
    for (const variant of [...set].sort((a, b) => a - b)) {
      const matrix = transforms[variant];
      if (!matrix) continue;
      views.push({ linkId, variant, matrix, source, anchors: variantAnchors(linkId, variant, matrix, source, axis, link.joined!.sector) });
    }
  }
  return views;
}

/** The joined part of the node tool: selection, drags, insertion and keys on joined anchors. */
export class JoinedNodeEditor {
  /** Selected joined anchors, all of one link and variant. */
  nodes: ReadonlySet<string> = new Set();
  private drag: {
    view: JoinedVariantView;
    project: Project;
    press: ToolPointer;
    anchor: JoinedAnchorView;
    handle: 'in' | 'out' | null;
    snap: NodeSnapIndex | null;
  } | null = null;
  private draftPath: Path | null = null;

  constructor(
    private readonly host: EditorHost,
    private readonly publish: () => void,
  ) {}

  /** The source being dragged, for the preview; null when no drag runs. */
  get draft(): { linkId: string; variant: number; path: Path } | null {
    return this.drag && this.draftPath ? { linkId: this.drag.view.linkId, variant: this.drag.view.variant, path: this.draftPath } : null;
  }

  views(): JoinedVariantView[] {
    const { project, selection } = this.host.store.get();
    return joinedNodeView(project, selection);
  }

  private screenDist(a: Point, b: Point): number {
    const v = this.host.view().viewport;
    const p = toScreen(v, a),
      q = toScreen(v, b);
    return Math.hypot(p.x - q.x, p.y - q.y);
  }

  private selectedView(): JoinedVariantView | null {
    const first = [...this.nodes][0];
    const k = first ? parseJoinedNodeKey(first) : null;
    return (k && this.views().find((v) => v.linkId === k.linkId && v.variant === k.variant)) || null;
  }

  /**
   * A press on a joined anchor, one of its handles or a variant's outline;
   * answers the next state ('joined' for a drag, 'idle' when it was used
   * at once) or null when the press hit nothing joined.
   */
  press(e: ToolPointer): 'joined' | 'idle' | null {
    const hitPx = e.pointerType === 'touch' ? HIT_PX * 1.5 : HIT_PX;
    const views = this.views();
    if (views.length === 0) return null;
    // Handles of the selected anchors first: they sit over other anchors' reach.
    for (const view of views) {
      for (const a of view.anchors) {
        if (!this.nodes.has(a.key)) continue;
        for (const side of ['in', 'out'] as const) {
          const h = side === 'in' ? a.hIn : a.hOut;
          if (h && this.screenDist(h, e.mm) <= hitPx) return this.startDrag(view, a, side, e);
        }
      }
    }
    let best: { view: JoinedVariantView; a: JoinedAnchorView; d: number } | null = null;
    for (const view of views) {
      for (const a of view.anchors) {
        const d = this.screenDist(a.p, e.mm);
        if (d <= hitPx && (!best || d < best.d)) best = { view, a, d };
      }
    }
    if (best) {
      const { view, a } = best;
      if (e.alt) {
        this.commit(view, toggleSmooth(view.source, a.ref));
        return 'idle';
      }
      if (e.shift) {
        const same = this.selectedView();
        const next = new Set(same && same.linkId === view.linkId && same.variant === view.variant ? this.nodes : []);
        if (next.has(a.key)) next.delete(a.key);
        else next.add(a.key);
        this.nodes = next;
        this.publish();
        return 'idle';
      }
      if (!this.nodes.has(a.key)) this.nodes = new Set([a.key]);
      this.publish();
      return this.startDrag(view, a, null, e);
    }
    return this.insertAt(views, e, hitPx);
  }

  private startDrag(view: JoinedVariantView, anchor: JoinedAnchorView, handle: 'in' | 'out' | null, press: ToolPointer): 'joined' {
    const { project } = this.host.store.get();
    const v = this.host.view();
    const snap = v.nodeSnapEnabled ? NodeSnapIndex.fromObjects(project.objects, [], (o) => o.symmetry?.linkId === view.linkId) : null;
    this.drag = { view, project, press, anchor, handle, snap };
    this.draftPath = null;
    this.host.setBusy(true);
    return 'joined';
  }

  /** A press on a variant's outline inserts an anchor into the nearest segment, unless it runs along the sector's edge. */
  private insertAt(views: readonly JoinedVariantView[], e: ToolPointer, hitPx: number): 'idle' | null {
    const { project } = this.host.store.get();
    for (const view of views) {
      const local = applyAffine(invertAffine(view.matrix), e.mm);
      const near = nearestSegment(view.source, local);
      // The variants' transforms keep lengths, so the distance holds on screen too.
      if (!near || near.d > pxToMm(this.host, hitPx)) continue;
      const link = project.symmetryLinks![view.linkId]!;
      const s = view.source.subpaths[near.sub]!;
      const axis = project.symmetryAxes![link.axisId]!;
      if (segmentOnBoundary(axis, link.joined!.sector, s.anchors[near.seg]!, s.anchors[(near.seg + 1) % s.anchors.length]!)) return 'idle';
      const at = insertAnchor(view.source, near.sub, near.seg, near.t);
      this.nodes = new Set([joinedNodeKey(view.linkId, view.variant, { sub: near.sub, idx: at.idx })]);
      this.commit(view, at.path);
      return 'idle';
    }
    return null;
  }

  /** The dragged anchors or handle at the pointer: snapped to other objects' anchors, mapped back into the source and held in the sector. */
  update(e: ToolPointer): void {
    const d = this.drag;
    if (!d) return;
    if (this.host.store.get().project !== d.project) return this.cancel();
    if (!this.draftPath && Math.hypot(e.px.x - d.press.px.x, e.px.y - d.press.px.y) <= MOVE_PX) return;
    const v = this.host.view();
    const { project } = this.host.store.get();
    const link = project.symmetryLinks![d.view.linkId]!;
    const axis = project.symmetryAxes![link.axisId]!;
    const sector = link.joined!.sector;
    const inverse = invertAffine(d.view.matrix);
    const start = d.handle ? (d.handle === 'in' ? d.anchor.hIn! : d.anchor.hOut!) : d.anchor.p;
    let target = { x: start.x + e.mm.x - d.press.mm.x, y: start.y + e.mm.y - d.press.mm.y };
    const snapped = !e.alt && d.snap ? d.snap.nearest(target, nodeSnapRadius(v.viewport.scale, e.pointerType === 'touch')) : null;
    if (snapped) target = snapped.p;
    this.host.overlay.patch({ snapRing: snapped ? snapped.p : null });
    const local = applyAffine(inverse, target);
    if (d.handle) {
      this.draftPath = dragHandle(d.view.source, d.anchor.ref, d.handle, local, { alt: e.alt, shift: e.shift });
    } else {
      const held = clampToSector(axis, sector, local, pxToMm(this.host, CLAMP_PX));
      const from = d.view.source.subpaths[d.anchor.ref.sub]!.anchors[d.anchor.ref.idx]!.p;
      const delta = { x: held.x - from.x, y: held.y - from.y };
      this.draftPath = moveAnchors(d.view.source, this.selectedRefs(d.view), delta);
    }
    this.publish();
  }

  finish(): void {
    const d = this.drag;
    const path = this.draftPath;
    this.drag = null;
    this.draftPath = null;
    this.host.setBusy(false);
    this.host.overlay.patch({ snapRing: null });
    if (d && path && this.host.store.get().project === d.project) this.commit(d.view, path);
    else this.publish();
  }

  private selectedRefs(view: JoinedVariantView): NodeRef[] {
    return [...this.nodes].flatMap((k) => {
      const p = parseJoinedNodeKey(k);
      return p && p.linkId === view.linkId && p.variant === view.variant ? [p.ref] : [];
    });
  }

  private commit(view: JoinedVariantView, path: Path): void {
    if (path !== view.source) this.host.store.editJoinedSource(view.linkId, path, view.variant);
    this.dropMissing();
    this.publish();
  }

  /** Keys whose anchors no longer exist after an edit are dropped. */
  private dropMissing(): void {
    const shown = new Set(this.views().flatMap((v) => v.anchors.map((a) => a.key)));
    this.nodes = new Set([...this.nodes].filter((k) => shown.has(k)));
  }

  /** Delete or Backspace deletes the selected anchors; "b" toggles them smooth or corner. */
  key(k: ToolKey): boolean {
    if (this.nodes.size === 0) return false;
    if (k.key === 'Delete' || k.key === 'Backspace') return this.deleteSelected();
    if (k.key.toLowerCase() === 'b') return this.toggleSelected();
    return false;
  }

  deleteSelected(): boolean {
    const view = this.selectedView();
    if (!view) return false;
    const refs = this.selectedRefs(view);
    this.nodes = new Set();
    this.commit(view, deleteAnchors(view.source, refs));
    return true;
  }

  toggleSelected(): boolean {
    const view = this.selectedView();
    if (!view) return false;
    this.commit(
      view,
      this.selectedRefs(view).reduce((p, r) => toggleSmooth(p, r), view.source),
    );
    return true;
  }

  /** Opens the source at the first selected anchor of a closed sub-path. */
  openSelected(): boolean {
    const view = this.selectedView();
    const ref = view && this.selectedRefs(view).find((r) => view.source.subpaths[r.sub]?.closed);
    const path = view && ref && openAt(view.source, ref);
    if (!view || !path) return false;
    this.nodes = new Set();
    this.commit(view, path);
    return true;
  }

  /** A band selects the joined anchors inside it, all of the first link and variant found; add keeps that link's selected ones. Answers whether any was found. */
  band(box: Bounds, add: boolean): boolean {
    const inBox = (p: Point) => p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;
    for (const view of this.views()) {
      const inside = view.anchors.filter((a) => inBox(a.p));
      if (inside.length === 0) continue;
      const same = this.selectedView();
      const kept = add && same?.linkId === view.linkId && same.variant === view.variant ? [...this.nodes] : [];
      this.nodes = new Set([...kept, ...inside.map((a) => a.key)]);
      this.publish();
      return true;
    }
    return false;
  }

  clearSelection(): void {
    if (this.nodes.size === 0) return;
    this.nodes = new Set();
    this.publish();
  }

  cancel(): void {
    const dragging = !!this.drag;
    this.drag = null;
    this.draftPath = null;
    if (dragging) {
      this.host.setBusy(false);
      this.host.overlay.patch({ snapRing: null });
    }
    this.publish();
  }
}
