// The lines of the failure block: one per distinct (object, step, message)
// of a tab's failures, each naming its object by name, or by its place in the
// list when it has none.
import type { DesignObject } from '../../document/model';
import type { ComputeFailure } from '../computeFailures';

export interface FailureLine {
  readonly key: string;
  readonly objectId?: string;
  /** The object's name from the design, else the one the diagnostic carries. */
  readonly name: string;
  /** The object's place in the list, null when the failure names no object of the design. */
  readonly index: number | null;
  readonly stage: string;
  readonly messageKey: string;
}

export function failureLines(failures: readonly ComputeFailure[], objects: readonly Pick<DesignObject, 'id' | 'name'>[]): FailureLine[] {
  const seen = new Map<string, FailureLine>();
  for (const f of failures) {
    const d = f.diagnostic as { objectId?: string; objectName?: string; stage?: string };
    const index = d.objectId === undefined ? -1 : objects.findIndex((o) => o.id === d.objectId);
    const stage = d.stage ?? f.scope;
    const key = `${d.objectId ?? ''}|${stage}|${f.messageKey}`;
    if (seen.has(key)) continue;
    seen.set(key, {
      key,
      stage,
      messageKey: f.messageKey,
      index: index >= 0 ? index : null,
      name: index >= 0 ? objects[index]!.name : (d.objectName ?? ''),
      ...(d.objectId !== undefined && { objectId: d.objectId }),
    });
  }
  return [...seen.values()];
}
