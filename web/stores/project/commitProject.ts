// The one commit step every project edit passes: it keeps the derived parts
// of the design consistent with the edit (symmetric copies, stitch-text poses
// and frames, text on closed paths, in-the-hoop data, radial patterns,
// gradient partners, rotations) and pushes exactly one undo step.
//
//   const next = commitProject(state, candidate, { selection: [id] });
//   next === state;   // refused without a message (stitch-font guard)
import { rememberChangedColors } from '../../document/colors';
import { derivedRules, symmetryErrorKey } from '../../document/derivedRules';
import { refreshGuideCurves } from '../../document/paths/fillGuides';
import { followersOf, regenerateFollowers, regenerateGenerator } from '../../document/generators/generators';
import { devFreeze, type DesignObject, type Project } from '../../document/model';
import { mapObjects, objectsById, withGenerator } from '../../document/projectRecords';
import { dissolveEditedRadials, ensureGradientPartners, followRotations, trackStitchTextFrames, trackTextAnchors } from '../../document/tracking';
import type { ProjectState } from './projectState';
import { HISTORY_LIMITS, pushStep, type HistoryLimits } from '../undoHistory';

export interface CommitOptions {
  /** The new selection; the current one stays when absent. */
  readonly selection?: readonly string[];
  /** Colours the edit introduced go to the recent colours (default true). */
  readonly rememberColors?: boolean;
  /** Turned outlines carry their rotation along (default true). */
  readonly trackRotations?: boolean;
  /** The undo history's bounds (default: the page's). */
  readonly limits?: HistoryLimits;
}

class Refused extends Error {}

const isIth = (o: DesignObject) => o.params.mode === 'ith' || o.paramsByMode?.ith !== undefined;

function changedOutlines(before: Project, after: Project): Set<string> {
  const old = objectsById(before.objects);
  return new Set(after.objects.filter((o) => old.get(o.id)?.path !== o.path).map((o) => o.id));
}

function reflow(before: Project, candidate: Project): Project {
  const rules = derivedRules();
  let out = rules.reflowSymmetry(before, candidate);
  if (!out.symmetryLinks || Object.keys(out.symmetryLinks).length === 0) return out;
  const changed = changedOutlines(before, out);
  if (changed.size === 0 || followersOf(out, changed).length === 0) return out;
  const followed = refreshGuideCurves(regenerateFollowers(out, changed), changed);
  if (followed !== out) out = rules.reflowSymmetry(before, followed);
  return out;
}

function posed(check: () => unknown): void {
  try {
    check();
  } catch {
    throw new Refused();
  }
}

/** Stitch-font objects may only move rigidly and may never lose their stitches. */
function guardStitchFonts(before: Project, after: Project): void {
  const rules = derivedRules();
  const old = objectsById(before.objects);
  for (const o of after.objects) {
    const prev = old.get(o.id);
    if (o.stitchSource && prev?.path !== o.path) posed(() => rules.stitchTextPose(o));
    if (!prev?.stitchSource) continue;
    const kindBefore = prev.genId ? before.generators?.[prev.genId]?.kind : undefined;
    const kindAfter = o.genId ? after.generators?.[o.genId]?.kind : undefined;
    const toOutlineText = kindBefore === 'stitch-text' && kindAfter === 'text';
    if (!toOutlineText && (!o.stitchSource || o.params.mode !== 'manual')) throw new Refused();
  }
}

/** The first object of each shape generator gives the generator its colour. */
function syncShapeColors(project: Project): Project {
  let out = project;
  const seen = new Set<string>();
  for (const o of project.objects) {
    if (!o.genId || seen.has(o.genId)) continue;
    seen.add(o.genId);
    const gen = out.generators?.[o.genId];
    if (gen?.kind === 'shape' && gen.colorId !== o.colorId) out = withGenerator(out, o.genId, { ...gen, colorId: o.colorId });
  }
  return out;
}

function carryIth(before: Project, after: Project): Project {
  if (before.objects === after.objects || !before.objects.some(isIth)) return after;
  const rules = derivedRules();
  const old = objectsById(before.objects);
  return mapObjects(after, (o) => {
    const prev = old.get(o.id);
    return prev && isIth(prev) && prev !== o ? rules.carryIthParams(prev, o) : o;
  });
}

/** The selection after the commit: ids gone from a joined symmetry are replaced by the objects now carrying its variants. */
function nextSelection(before: Project, after: Project, selection: readonly string[]): { ids: string[]; replaced: boolean } {
  const now = objectsById(after.objects);
  const old = objectsById(before.objects);
  const kept: string[] = [];
  const extra: string[] = [];
  let replaced = false;
  for (const id of selection) {
    if (now.has(id)) {
      kept.push(id);
      continue;
    }
    const ref = old.get(id)?.symmetry;
    if (!ref || !before.symmetryLinks?.[ref.linkId]?.joined) continue;
    const variants = new Set(ref.variants ?? [ref.variant]);
    for (const o of after.objects) {
      const r = o.symmetry;
      if (r?.linkId === ref.linkId && (r.variants ?? [r.variant]).some((v) => variants.has(v))) {
        extra.push(o.id);
        replaced = true;
      }
    }
  }
  return { ids: [...new Set([...kept, ...extra])], replaced };
}

/**
 * Runs the commit pipeline on the candidate project. Answers the new state;
 * a symmetry refusal answers the state with only `symmetryError` set, the
 * stitch-font guard the state itself. Other errors reach the caller.
 */
export function commitProject(state: ProjectState, candidate: Project, options: CommitOptions = {}): ProjectState {
  const before = state.project;
  if (candidate === before) return state;
  const rules = derivedRules();
  let next: Project;
  try {
    next = reflow(before, candidate);
    guardStitchFonts(before, next);
    next = syncShapeColors(trackStitchTextFrames(before, next));
    const anchors = trackTextAnchors(before, next);
    next = anchors.reflow.reduce((p, id) => regenerateGenerator(p, id), anchors.project);
    next = carryIth(before, next);
    next = ensureGradientPartners(dissolveEditedRadials(before, next));
    next = rules.syncGradientPartners(next);
    if (options.trackRotations !== false) next = followRotations(before, next);
    next = rules.normalizeIth(rules.pruneDeletedIthReferences(before, next));
  } catch (error) {
    if (error instanceof Refused) return state;
    const key = symmetryErrorKey(error);
    if (key) return { ...state, symmetryError: key };
    throw error;
  }
  if (options.rememberColors !== false) next = rememberChangedColors(before, next);
  next = devFreeze(next);
  const selection = nextSelection(before, next, options.selection ?? state.selection);
  const writeSelection = options.selection !== undefined || selection.replaced;
  return {
    ...state,
    symmetryError: null,
    past: pushStep(state.past, before, next, options.limits ?? HISTORY_LIMITS),
    future: [],
    project: next,
    ...(writeSelection && { selection: selection.ids, imageSelected: false }),
  };
}
