// Scaling the whole design from the design panel: the factor a field's value
// asks for, or null when applying it would change nothing.
//
//   scaleFactor({ kind: 'percent', value: 150 }, 80);    // 1.5
//   scaleFactor({ kind: 'size', value: 80.04 }, 80);      // null: equal at one decimal

export type ScaleRequest = { readonly kind: 'percent'; readonly value: number } | { readonly kind: 'size'; readonly value: number };

const oneDecimal = (v: number) => Math.round(v * 10) / 10;

/** The factor for a percentage, or for a target width or height against the current one (`current` in mm). */
export function scaleFactor(request: ScaleRequest, current: number): number | null {
  if (request.kind === 'percent') return Math.abs(request.value - 100) < 1e-9 || request.value <= 0 ? null : request.value / 100;
  if (!(current > 0) || !(request.value > 0) || oneDecimal(request.value) === oneDecimal(current)) return null;
  return request.value / current;
}
