// The node tool's gestures on the anchors of the selected objects (visible,
// unlocked, without stitches of their own; joined-symmetry members are edited
// through their source by `JoinedNodeEditor`):
// pressing picks an anchor or handle, Alt toggles smooth, add toggles the
// anchor in the node selection; anchors move together after 5 px (snapping
// to other objects' anchors), handles follow the pointer, a band selects
// anchors and a click on an outline inserts an anchor. Every gesture and key
// commits one edit of the changed paths.
import type { DesignObject, Path, Point } from '../../../document/model';
import type { StitchParams } from '../../../document/model/params';
import { deepCopy } from '../../../document/projectRecords';
import { NodeSnapIndex, nodeSnapRadius } from '../../view/nodeSnapIndex';
import { snapPoint, toScreen } from '../../view/viewport';
import { objectAt, outlineHitPx } from '../hitTest';
import { pxToMm, type EditorHost } from '../host';
import { bandBetween } from '../dragState';
import type { ToolKey, ToolPointer } from '../toolTypes';
import { closeByDrag, deleteAnchors, dragHandle, insertAnchor, moveAnchors, nearestSegment, openAt, toggleSmooth, type NodeRef } from './nodeEdits';
import { canConnectNodes, parseNodeKey, type NodeRef as StoreNodeRef } from '../../../document/paths/pathEdits';
import { JoinedNodeEditor, isJoinedMember } from './joinedNodes';
import { gapsAfterDelete, gapsAfterInsert, hasGap, selectedRun, toggleGap, type CoverGap } from './coverGaps';

export const NODE_MOVE_PX = 5;
export const NODE_HIT_PX = 8;

export const nodeKey = (id: string, r: NodeRef) => `${id}:${r.sub}:${r.idx}`;
function parseKey(key: string): { id: string; ref: NodeRef } {
  const parts = key.split(':');
  const idx = Number(parts.pop()),
    sub = Number(parts.pop());
  return { id: parts.join(':'), ref: { sub, idx } };
}

interface HandleHit {
  readonly id: string;
  readonly ref: NodeRef;
  readonly side: 'in' | 'out';
}

export class NodeContext {
  /** Selected anchors as node keys. */
  nodes: ReadonlySet<string> = new Set();
  private press: ToolPointer | null = null;
  private pressedKey: string | null = null;
  private handle: HandleHit | null = null;
  private insertAt: { id: string; sub: number; seg: number; t: number } | null = null;
  private edited = new Map<string, Path>();
  private snap: NodeSnapIndex | null = null;
  /** The anchors of selected joined-symmetry members, edited through their link's source. */
  readonly joined: JoinedNodeEditor;

  constructor(readonly host: EditorHost) {
    this.joined = new JoinedNodeEditor(host, () => this.publish());
  }

  /** Whether any anchor, plain or joined, is selected. */
  hasNodes(): boolean {
    return this.nodes.size > 0 || this.joined.nodes.size > 0;
  }

  /** The objects whose anchors the tool shows. */
  editable(): DesignObject[] {
    const { project, selection } = this.host.store.get();
    const ids = new Set(selection);
    return project.objects.filter((o) => ids.has(o.id) && o.visible && !o.locked && !o.stitchSource && !isJoinedMember(project, o));
  }

  private publish(): void {
    const draft = this.joined.draft;
    this.host.overlay.patch({
      nodes: { selected: [...this.nodes, ...this.joined.nodes], edited: [...this.edited].map(([id, path]) => ({ id, path })), joinedDraft: draft },
    });
  }

  private screenDist(a: Point, b: Point): number {
    const v = this.host.view().viewport;
    const p = toScreen(v, a),
      q = toScreen(v, b);
    return Math.hypot(p.x - q.x, p.y - q.y);
  }
  private hitPx(e: ToolPointer, px: number): number {
    return e.pointerType === 'touch' ? px * 1.5 : px;
  }

  private anchorAt(e: ToolPointer): string | null {
    let best: { key: string; d: number } | null = null;
    for (const o of this.editable()) {
      o.path.subpaths.forEach((s, sub) =>
        s.anchors.forEach((a, idx) => {
          const d = this.screenDist(a.p, e.mm);
          if (d <= this.hitPx(e, NODE_HIT_PX) && (!best || d < best.d)) best = { key: nodeKey(o.id, { sub, idx }), d };
        }),
      );
    }
    return best ? (best as { key: string }).key : null;
  }

  private handleAt(e: ToolPointer): HandleHit | null {
    const objects = new Map(this.editable().map((o) => [o.id, o]));
    for (const key of this.nodes) {
      const { id, ref } = parseKey(key);
      const a = objects.get(id)?.path.subpaths[ref.sub]?.anchors[ref.idx];
      if (!a) continue;
      for (const side of ['in', 'out'] as const) {
        const h = side === 'in' ? a.hIn : a.hOut;
        if (h && this.screenDist(h, e.mm) <= this.hitPx(e, NODE_HIT_PX)) return { id, ref, side };
      }
    }
    return null;
  }

  /** Routes a press; answers the next state. */
  pressAt(e: ToolPointer): string {
    this.press = e;
    this.pressedKey = null;
    this.insertAt = null;
    const joined = this.joined.press(e);
    if (joined) {
      if (this.nodes.size) {
        this.nodes = new Set();
        this.publish();
      }
      return joined;
    }
    const handle = this.handleAt(e);
    if (handle) {
      this.handle = handle;
      this.host.setBusy(true);
      return 'handle';
    }
    const key = this.anchorAt(e);
    if (key) {
      const { id, ref } = parseKey(key);
      if (e.alt) {
        this.commit(new Map([[id, toggleSmooth(this.pathOf(id)!, ref)]]));
        return 'idle';
      }
      if (e.add) {
        const next = new Set(this.nodes);
        if (next.has(key)) next.delete(key);
        else next.add(key);
        this.nodes = next;
        this.publish();
        return 'idle';
      }
      if (!this.nodes.has(key)) this.nodes = new Set([key]);
      this.joined.nodes = new Set();
      this.pressedKey = key;
      this.publish();
      return 'pointing';
    }
    for (const o of this.editable()) {
      const near = nearestSegment(o.path, e.mm);
      if (!near || near.d > pxToMm(this.host, this.hitPx(e, NODE_HIT_PX))) continue;
      this.insertAt = { id: o.id, sub: near.sub, seg: near.seg, t: near.t };
      return 'banding';
    }
    const { project } = this.host.store.get();
    const hit = objectAt(project, e.mm, pxToMm(this.host, outlineHitPx(e.pointerType)));
    if (hit && !this.host.store.get().selection.includes(hit.id)) {
      this.host.store.setSelection([hit.id]);
      this.nodes = new Set();
      this.publish();
      return 'idle';
    }
    return 'banding';
  }

  private pathOf(id: string): Path | undefined {
    return this.host.store.get().project.objects.find((o) => o.id === id)?.path;
  }

  pastMoveThreshold(e: ToolPointer): boolean {
    return !!this.press && Math.hypot(e.px.x - this.press.px.x, e.px.y - this.press.px.y) > NODE_MOVE_PX;
  }

  beginMove(): void {
    const edited = new Set([...this.nodes].map((k) => parseKey(k).id));
    const v = this.host.view();
    this.snap = v.nodeSnapEnabled ? NodeSnapIndex.fromObjects(this.host.store.get().project.objects, [], (o) => edited.has(o.id)) : null;
    this.host.setBusy(true);
  }

  /** The selected anchors moved by the pointer's travel, the pressed one snapped. */
  updateMove(e: ToolPointer): void {
    if (!this.press || !this.pressedKey) return;
    const primary = parseKey(this.pressedKey);
    const start = this.pathOf(primary.id)!.subpaths[primary.ref.sub]!.anchors[primary.ref.idx]!.p;
    let target = { x: start.x + e.mm.x - this.press.mm.x, y: start.y + e.mm.y - this.press.mm.y };
    const v = this.host.view();
    const snapped = !e.alt && this.snap ? this.snap.nearest(target, nodeSnapRadius(v.viewport.scale, e.pointerType === 'touch')) : null;
    if (snapped) target = snapped.p;
    else if (v.snapEnabled) target = snapPoint(target);
    this.host.overlay.patch({ snapRing: snapped ? snapped.p : null });
    const d = { x: target.x - start.x, y: target.y - start.y };
    const byObject = new Map<string, NodeRef[]>();
    for (const k of this.nodes) {
      const { id, ref } = parseKey(k);
      byObject.set(id, [...(byObject.get(id) ?? []), ref]);
    }
    this.edited = new Map([...byObject].map(([id, refs]) => [id, moveAnchors(this.pathOf(id)!, refs, d)]));
    this.publish();
  }

  commitMove(): void {
    const key = this.pressedKey;
    if (key && this.nodes.size === 1) {
      const { id, ref } = parseKey(key);
      const moved = this.edited.get(id);
      const closed = moved && closeByDrag(moved, ref, pxToMm(this.host, NODE_HIT_PX));
      if (closed) {
        this.edited.set(id, closed);
        this.nodes = new Set();
      }
    }
    this.commit(this.edited);
  }

  updateHandle(e: ToolPointer): void {
    const h = this.handle;
    if (!h) return;
    this.edited = new Map([[h.id, dragHandle(this.pathOf(h.id)!, h.ref, h.side, e.mm, { alt: e.alt, shift: e.shift })]]);
    this.publish();
  }

  commitHandle(): void {
    this.handle = null;
    this.commit(this.edited);
  }

  updateBand(e: ToolPointer): void {
    if (!this.press) return;
    this.host.overlay.patch({ band: bandBetween(this.press.mm, e.mm) });
  }

  /** A band selects the anchors inside it; a click on an outline inserts an anchor, elsewhere clears. */
  commitBand(e: ToolPointer): void {
    const press = this.press;
    this.host.overlay.patch({ band: null });
    if (!press) return;
    const moved = Math.hypot(e.px.x - press.px.x, e.px.y - press.px.y) > NODE_MOVE_PX;
    if (!moved && this.insertAt) {
      const { id, sub, seg, t } = this.insertAt;
      const at = insertAnchor(this.pathOf(id)!, sub, seg, t);
      const gaps = this.coverGapsOf(id);
      this.commit(new Map([[id, at.path]]), gaps ? new Map([[id, { coverGaps: gapsAfterInsert(gaps, sub, seg) }]]) : undefined);
      this.nodes = new Set([nodeKey(id, { sub, idx: at.idx })]);
      this.publish();
      return;
    }
    if (!moved) {
      this.nodes = new Set();
      this.joined.nodes = new Set();
      if (!objectAt(this.host.store.get().project, e.mm, pxToMm(this.host, outlineHitPx(e.pointerType)))) this.host.store.setSelection([]);
      this.publish();
      return;
    }
    const box = bandBetween(press.mm, e.mm);
    if (this.joined.band(box, e.add)) {
      this.nodes = new Set();
      this.publish();
      return;
    }
    const inside = new Set(e.add ? this.nodes : []);
    for (const o of this.editable()) {
      o.path.subpaths.forEach((s, sub) =>
        s.anchors.forEach((a, idx) => {
          if (a.p.x >= box.minX && a.p.x <= box.maxX && a.p.y >= box.minY && a.p.y <= box.maxY) inside.add(nodeKey(o.id, { sub, idx }));
        }),
      );
    }
    this.nodes = inside;
    this.publish();
  }

  /** An appliqué's cover gaps; undefined for other objects. */
  private coverGapsOf(id: string): readonly CoverGap[] | undefined {
    const o = this.host.store.get().project.objects.find((x) => x.id === id);
    return o?.params.mode === 'applique' ? (o.params.coverGaps ?? []) : undefined;
  }

  /** The changed paths (and the appliqués' cover gaps that follow them) as one edit. */
  private commit(paths: ReadonlyMap<string, Path>, patches?: ReadonlyMap<string, Partial<StitchParams>>): void {
    const changed = [...paths].filter(([id, p]) => p !== this.pathOf(id));
    this.edited = new Map();
    this.host.setBusy(false);
    this.press = null;
    const update = changed.map(([id, path]) => ({ id, path, ...(patches?.get(id) && { paramsPatch: patches.get(id) }) }));
    if (changed.length) this.host.store.applyObjectEdits({ update, select: [...this.host.store.get().selection] });
    this.dropMissing();
    this.publish();
  }

  /** Node keys whose anchors no longer exist are dropped. */
  private dropMissing(): void {
    const objects = new Map(this.host.store.get().project.objects.map((o) => [o.id, o]));
    this.nodes = new Set(
      [...this.nodes].filter((k) => {
        const { id, ref } = parseKey(k);
        return !!objects.get(id)?.path.subpaths[ref.sub]?.anchors[ref.idx];
      }),
    );
  }

  /** Delete or Backspace deletes the selected anchors; "b" opens the path at one. */
  key(k: ToolKey): boolean {
    if (this.joined.nodes.size) return this.joined.key(k);
    if (k.key === 'Delete' || k.key === 'Backspace') return this.deleteSelected();
    if (k.key.toLowerCase() === 'b') return this.openSelected();
    return false;
  }

  private refsByObject(): Map<string, NodeRef[]> {
    const out = new Map<string, NodeRef[]>();
    for (const k of this.nodes) {
      const { id, ref } = parseKey(k);
      out.set(id, [...(out.get(id) ?? []), ref]);
    }
    return out;
  }

  deleteSelected(): boolean {
    if (this.joined.nodes.size) return this.joined.deleteSelected();
    const byObject = this.refsByObject();
    if (byObject.size === 0) return false;
    this.nodes = new Set();
    const paths = new Map([...byObject].map(([id, refs]) => [id, deleteAnchors(this.pathOf(id)!, refs)]));
    const patches = new Map<string, Partial<StitchParams>>();
    for (const [id, refs] of byObject) {
      const gaps = this.coverGapsOf(id);
      if (gaps?.length) patches.set(id, { coverGaps: gapsAfterDelete(gaps, this.pathOf(id)!, paths.get(id)!, refs) });
    }
    this.commit(paths, patches);
    return true;
  }

  /** The one selected anchor, where the object's stitching may be set to start. */
  startAnchor(): { id: string; ref: NodeRef } | null {
    return this.nodes.size === 1 ? parseKey([...this.nodes][0]!) : null;
  }

  /** Two selected end anchors that can be joined, as store node references. */
  connectable(): [StoreNodeRef, StoreNodeRef] | null {
    const refs = parseNodeKey([...this.nodes]);
    const { project, selection } = this.host.store.get();
    return refs.length === 2 && canConnectNodes(project.objects, selection, refs[0]!, refs[1]!) ? [refs[0]!, refs[1]!] : null;
  }

  /** The cover gap the selected anchors span on one appliqué, and whether it is one already. */
  coverRun(): { id: string; run: CoverGap; exists: boolean } | null {
    const byObject = this.refsByObject();
    if (byObject.size !== 1) return null;
    const [id, refs] = [...byObject][0]!;
    const gaps = this.coverGapsOf(id);
    const run = gaps && selectedRun(this.pathOf(id)!, refs);
    return run ? { id, run, exists: hasGap(gaps, run) } : null;
  }

  /** Adds the selected run as a cover gap, or removes it when it is one. */
  toggleCoverGap(): void {
    const c = this.coverRun();
    if (c) this.host.store.setCoverGaps(c.id, toggleGap(this.coverGapsOf(c.id)!, c.run));
  }

  toggleSelected(): boolean {
    if (this.joined.nodes.size) return this.joined.toggleSelected();
    const byObject = this.refsByObject();
    if (byObject.size === 0) return false;
    this.commit(new Map([...byObject].map(([id, refs]) => [id, refs.reduce((p, r) => toggleSmooth(p, r), this.pathOf(id)!)])));
    return true;
  }

  /** Opens at the first selected anchor of a closed sub-path (else anchor 0 of a single object's first closed one); a fill or appliqué becomes running stitch. */
  openSelected(): boolean {
    if (this.joined.nodes.size) return this.joined.openSelected();
    let target: { id: string; ref: NodeRef } | null = null;
    for (const k of this.nodes) {
      const p = parseKey(k);
      if (this.pathOf(p.id)?.subpaths[p.ref.sub]?.closed) {
        target = p;
        break;
      }
    }
    const editable = this.editable();
    if (!target && editable.length === 1) {
      const sub = editable[0]!.path.subpaths.findIndex((s) => s.closed);
      if (sub >= 0) target = { id: editable[0]!.id, ref: { sub, idx: 0 } };
    }
    if (!target) return false;
    const o = this.host.store.get().project.objects.find((x) => x.id === target!.id)!;
    const path = openAt(o.path, target.ref)!;
    const becomesRunning = o.params.mode === 'fill' || o.params.mode === 'applique';
    this.nodes = new Set();
    this.host.store.updateObject(o.id, becomesRunning ? { path, params: deepCopy(this.host.settings().running) as unknown as StitchParams } : { path });
    this.publish();
    return true;
  }

  cancel(): void {
    this.joined.cancel();
    this.edited = new Map();
    this.handle = null;
    this.press = null;
    this.host.setBusy(false);
    this.host.overlay.patch({ band: null });
    this.publish();
  }
}
