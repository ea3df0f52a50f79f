// What the rail's boolean and knock-out buttons do with the selection: run
// the document operation, apply its edits in one undo step and say what
// happened in one toast. An edit set the store refuses (it shows why) is no
// success to report.
//
//   runBoolean(store, 'union', notify, translate);
import { combine, knockOut, knockoutTargets } from '../../document/booleans';
import type { BooleanOp } from '../../engine/geometry';
import type { ProjectStore } from '../../stores/project/projectStore';

type Notify = (kind: 'ok' | 'err', text: string) => void;
type Translate = (key: string, vars?: Record<string, unknown>) => string;
type Store = Pick<ProjectStore, 'get' | 'applyObjectEdits'>;

/** Applies the edits and answers whether the store took them. */
function applied(store: Store, edits: Parameters<Store['applyObjectEdits']>[0]): boolean {
  const before = store.get().project;
  store.applyObjectEdits(edits);
  return store.get().project !== before;
}

export function runBoolean(store: Store, op: BooleanOp, notify: Notify, t: Translate): void {
  const { project, selection } = store.get();
  const out = combine(project.objects, selection, op);
  if (out.status === 'ok' && out.edits) {
    if (applied(store, out.edits)) notify('ok', t('objlist.boolDone', { op: t(`objlist.op.${op}`) }));
    return;
  }
  notify('err', t(out.status === 'empty' ? 'objlist.boolEmpty' : out.status === 'openPath' ? 'objlist.unionOpen' : 'objlist.needTwo'));
}

export function runKnockout(store: Store, notify: Notify, t: Translate): void {
  const { project, selection } = store.get();
  const out = knockOut(project.objects, knockoutTargets(project.objects, selection));
  if (out.status === 'ok' && out.edits) {
    if (applied(store, out.edits)) notify('ok', t('objlist.knockoutDone', { n: out.count ?? 0 }));
    return;
  }
  if (out.status === 'noChange') return notify('ok', t('objlist.knockoutNone'));
  notify('err', t('objlist.needTwo'));
}
