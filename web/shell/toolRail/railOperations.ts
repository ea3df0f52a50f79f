// What the rail's boolean and knock-out buttons do with the selection: run
// the document operation, apply its edits in one undo step and say what
// happened in one toast.
//
//   runBoolean(store, 'union', notify, translate);
import { combine, knockOut, knockoutTargets } from '../../document/booleans';
import type { BooleanOp } from '../../engine/geometry';
import type { ProjectStore } from '../../stores/project/projectStore';

type Notify = (kind: 'ok' | 'err', text: string) => void;
type Translate = (key: string, vars?: Record<string, unknown>) => string;
type Store = Pick<ProjectStore, 'get' | 'applyObjectEdits'>;

export function runBoolean(store: Store, op: BooleanOp, notify: Notify, t: Translate): void {
  const { project, selection } = store.get();
  const out = combine(project.objects, selection, op);
  if (out.status === 'ok' && out.edits) {
    store.applyObjectEdits(out.edits);
    return notify('ok', t('objlist.boolDone', { op: t(`objlist.op.${op}`) }));
  }
  notify('err', t(out.status === 'empty' ? 'objlist.boolEmpty' : out.status === 'openPath' ? 'objlist.unionOpen' : 'objlist.needTwo'));
}

export function runKnockout(store: Store, notify: Notify, t: Translate): void {
  const { project, selection } = store.get();
  const out = knockOut(project.objects, knockoutTargets(project.objects, selection));
  if (out.status === 'ok' && out.edits) {
    store.applyObjectEdits(out.edits);
    return notify('ok', t('objlist.knockoutDone', { n: out.count ?? 0 }));
  }
  if (out.status === 'noChange') return notify('ok', t('objlist.knockoutNone'));
  notify('err', t('objlist.needTwo'));
}
