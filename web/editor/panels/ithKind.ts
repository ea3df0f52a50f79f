// Changing an in-the-hoop object's kind and its openings, as values: the
// kinds that need a whole new parameter set from the template, and the
// adjustments the others take (openings, the back layer, the step messages).
//
//   withIthKind(params, 'raw-edge', templateFor);   // openings emptied, back layer bottom/right
import type { IthParams } from '../../document/model/params';

type Kind = IthParams['kind'];
type Json = Record<string, unknown>;

const keptFields = (p: IthParams) => ({ stitchLenMm: p.stitchLenMm, passes: p.passes, frontSeamOffsetMm: p.frontSeamOffsetMm, allowanceMm: p.allowanceMm });
const isMotifStep = (s: unknown) => (s as Json | null)?.kind === 'motif';
const isAttachStep = (s: unknown) => (s as Json | null)?.kind === 'attach-parts';
const sewsBack = (s: unknown) => ((s as Json | null)?.layerIds as unknown[] | undefined)?.includes('back') === true;

/**
 * The params with the kind changed. To or from "envelope", or away from
 * "zip-pouch", the set is rebuilt from `template` (the design model's
 * template for the kind and outline), keeping the motif steps (sewn where
 * the template sews its own, before the back layers), the prepared
 * parts with their attachments (the attach step goes back before the first
 * step that sews the back layer), and the seam values. Any other change
 * empties the openings for "raw-edge" (else keeps them, or takes the
 * outline's defaults when there are none), and sets the back layer and the
 * back and finishing messages for the kind.
 */
export function withIthKind(params: IthParams, kind: Kind, template: (kind: Kind) => IthParams, defaultOpenings: () => readonly unknown[]): IthParams {
  if (kind === params.kind) return params;
  if (kind === 'envelope' || params.kind === 'envelope' || params.kind === 'zip-pouch') {
    const fresh = template(kind);
    const motifs = params.steps.filter(isMotifStep);
    const attach = params.steps.filter(isAttachStep);
    // The motifs are sewn where the template sews its own (before the back layers are laid on), else before the back, else before the finish.
    const kept = (s: unknown) => !isMotifStep(s) && !isAttachStep(s);
    const motifAt = fresh.steps.findIndex(isMotifStep);
    const steps = fresh.steps.filter(kept);
    const fallback = [steps.findIndex(sewsBack), steps.findIndex((s) => (s as Json).id === 'finish')].find((i) => i >= 0) ?? steps.length;
    const place = motifAt >= 0 ? fresh.steps.slice(0, motifAt).filter(kept).length : fallback;
    steps.splice(place, 0, ...(motifs.length > 0 ? motifs : fresh.steps.filter(isMotifStep)));
    if (attach.length > 0) {
      const back = steps.findIndex(sewsBack);
      steps.splice(back < 0 ? steps.length : back, 0, ...attach);
    }
    return {
      ...fresh,
      ...keptFields(params),
      steps,
      preparedPartIds: params.preparedPartIds,
      ...(params.attachments !== undefined && { attachments: params.attachments }),
    };
  }
  const raw = kind === 'raw-edge';
  const openings = raw ? [] : params.openings.length > 0 ? params.openings : [...defaultOpenings()];
  const layers = params.layers.map((l) =>
    (l as Json).id === 'back' ? { ...(l as Json), location: raw ? 'bottom' : 'top', face: raw ? 'right' : 'wrong' } : l,
  );
  const finishKey = kind === 'turn-flat' ? 'ith.finish.flat' : kind === 'turn-filled' ? 'ith.finish.filled' : 'ith.finish.raw';
  const steps = params.steps.map((s) => {
    const step = s as Json;
    if (step.id === 'back') return { ...step, messageKey: raw ? 'ith.action.backRaw' : 'ith.action.back' };
    if (step.id === 'finish') return { ...step, messageKey: finishKey };
    return s;
  });
  return { ...params, kind, openings, layers, steps };
}

/** An opening's length as entered, within 0.1 mm .. the ring length less 0.1 mm. */
export const clampOpeningLength = (lengthMm: number, ringLengthMm: number) => Math.min(Math.max(0.1, ringLengthMm - 0.1), Math.max(0.1, lengthMm));

/** An opening's position as stored, from the percent entered. */
export const openingPosition = (percent: number) => (((percent % 100) + 100) % 100) / 100;

/** The opening "add" appends: the outline's first default one, else a quarter of the first ring (at most 30 mm) at 62.5 %. */
export function newOpening(defaults: readonly unknown[], firstRingLengthMm: number): unknown {
  return defaults[0] ?? { ring: 0, position: 0.625, lengthMm: Math.min(30, firstRingLengthMm / 4), purpose: 'turn' };
}
