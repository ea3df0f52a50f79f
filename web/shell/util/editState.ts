// The record a drag or scrub edit of a control starts from.

export interface EditState<Owner, Bounds, Value> {
  readonly owner: Owner;
  readonly bounds: Bounds;
  readonly initial: Value;
  readonly value: Value;
  readonly changed: boolean;
  readonly finished: boolean;
}

/** A fresh edit: the value is the initial one, nothing changed or finished yet. */
export function editState<Owner, Bounds, Value>(owner: Owner, bounds: Bounds, initial: Value): EditState<Owner, Bounds, Value> {
  return { owner, bounds, initial, value: initial, changed: false, finished: false };
}
