// The project store's generator actions: shapes, text and stitch text,
// radial and path patterns, and taking generators apart.
import { derivedRules } from '../../document/derivedRules';
import {
  applyStitchTextPalette,
  createPatternGenerator,
  createRadialPattern,
  deleteGenerator,
  dissolveGenerator,
  editGenerator,
  isMulticolorFont,
  withUsedGlyphs,
} from '../../document/generators/generators';
import type { Generator, Point } from '../../document/model';
import { withGenerator } from '../../document/projectRecords';
import type { StoreCore } from './projectStoreCore';
import { randomUuid } from '../../platform/uuid';

export function generatorActions(core: StoreCore) {
  const actions = {
    addShape(generator: Generator, axisId?: string, sector?: unknown) {
      const id = randomUuid();
      const object = derivedRules().shapeGeneratorObject(id, generator, [])?.[0];
      if (!object) return;
      core.guarded(() => {
        let next = withGenerator({ ...core.project(), objects: [...core.project().objects, object] }, id, generator);
        if (axisId !== undefined) {
          const rules = derivedRules();
          next = sector === undefined ? rules.createSymmetryCopies(next, axisId, [object.id]) : rules.createJoinedSymmetry(next, axisId, [object.id], sector);
        }
        core.commit(next, { selection: [object.id] });
      });
    },
    createTextGenerator(generator: Generator) {
      const id = randomUuid();
      const objects = derivedRules().buildTextObjects(id, generator, [], null, true);
      if (!objects || objects.length === 0) return;
      core.guarded(() =>
        core.commit(withGenerator({ ...core.project(), objects: [...core.project().objects, ...objects] }, id, generator), {
          selection: objects.map((o) => o.id),
        }),
      );
    },
    createStitchTextGenerator(generator: Generator, overrides: Readonly<Record<string, string>> = {}) {
      const rules = derivedRules();
      const id = randomUuid();
      const colored = applyStitchTextPalette(core.project(), generator, overrides);
      let gen = colored.generator;
      if (isMulticolorFont(gen)) gen = { ...gen, colorOrder: 'safe' } as Generator;
      gen = withUsedGlyphs(gen);
      const objects = rules.layoutStitchText(id, gen, [], null);
      if (!objects || objects.length === 0) return;
      core.guarded(() =>
        core.commit(withGenerator({ ...colored.project, objects: [...colored.project.objects, ...objects] }, id, gen), { selection: objects.map((o) => o.id) }),
      );
    },
    editGenerator(genId: string, partial: Readonly<Record<string, unknown>>, overrides?: Readonly<Record<string, string>>) {
      core.guarded(() => {
        const edited = editGenerator(core.project(), genId, partial, overrides);
        if (edited) core.commit(edited.project, edited.selection ? { selection: edited.selection } : {});
      });
    },
    createRadialPattern: (ids: readonly string[], pivot: Point) => core.guarded(() => core.apply(createRadialPattern(core.project(), ids, pivot))),
    createPatternGenerator: (ids: readonly string[], pathId: string, quarterTurns: number) =>
      core.guarded(() => core.apply(createPatternGenerator(core.project(), ids, pathId, quarterTurns))),
    dissolveGenerator: (genId: string) => core.guarded(() => core.commit(dissolveGenerator(core.project(), genId))),
    deleteGenerator(genId: string) {
      core.guarded(() => {
        const done = deleteGenerator(core.project(), genId);
        if (done) core.commit(done.project, { selection: done.kept });
      });
    },
  };
  return actions;
}
