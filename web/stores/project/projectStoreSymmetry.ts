// The project store's symmetry actions: axes, copies links and joined
// sources. Every refusal of a symmetry rule ends the action with its key.
import { derivedRules } from '../../document/derivedRules';
import type { Path, SymmetryAxis } from '../../document/model';
import { removalFollowUps } from '../../document/paths/pathEdits';
import type { StoreCore } from './projectStoreCore';
import { randomUuid } from '../../platform/uuid';

export function symmetryActions(core: StoreCore) {
  const actions = {
    addSymmetryAxis(name: string) {
      if (Object.keys(core.project().symmetryAxes ?? {}).length > 0) return core.refuse('symmetry.singleAxis');
      const id = randomUuid();
      const axis: SymmetryAxis = { id, name, center: { x: 0, y: 0 }, angleDeg: 90, count: 1, visible: true, locked: false };
      core.commit({ ...core.project(), symmetryAxes: { ...core.project().symmetryAxes, [id]: axis } }, { selection: [] });
    },
    editSymmetryAxis(axisId: string, partial: Partial<SymmetryAxis>) {
      core.guarded(() => core.commit(derivedRules().updateSymmetryAxis(core.project(), axisId, partial)));
    },
    deleteSymmetryAxis(axisId: string) {
      const axis = core.project().symmetryAxes?.[axisId];
      if (!axis || axis.locked) return;
      core.guarded(() => core.commit(derivedRules().removeSymmetryAxis(core.project(), axisId)));
    },
    linkSymmetry(axisId: string, ids: readonly string[]) {
      core.guarded(() => core.commit(derivedRules().createSymmetryCopies(core.project(), axisId, ids)));
    },
    unlinkSymmetry(linkIds: readonly string[]) {
      if (!linkIds.some((id) => core.project().symmetryLinks?.[id])) return;
      core.guarded(() => core.commit(derivedRules().dissolveSymmetryLinks(core.project(), linkIds)));
    },
    retainSymmetrySelection() {
      core.guarded(() => {
        const next = derivedRules().dissolveSymmetryForSelection(core.project(), core.state.selection);
        const kept = new Set(next.objects.map((o) => o.id));
        core.commit(
          removalFollowUps(
            next,
            new Set(
              core
                .project()
                .objects.filter((o) => !kept.has(o.id))
                .map((o) => o.id),
            ),
          ),
        );
      });
    },
    editJoinedSource(linkId: string, path: Path, variant?: number) {
      core.guarded(() => {
        const next = derivedRules().replaceJoinedSource(core.project(), linkId, path);
        const selection =
          variant === undefined
            ? undefined
            : next.objects.filter((o) => o.symmetry?.linkId === linkId && (o.symmetry.variants ?? [o.symmetry.variant]).includes(variant)).map((o) => o.id);
        core.commit(next, selection ? { selection } : {});
      });
    },
  };
  return actions;
}
