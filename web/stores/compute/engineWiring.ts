// Start-up wiring of the page's engine copy: the wrapper modules that call
// the engine get it, and every area installs its rules for the commit step
// and the document operations (symmetry, generators, lettering, in-the-hoop,
// the stitch engine's per-object services) over the neutral ones.
//
// An area is one entry of DERIVED_AREAS: its rules as they stand, or a
// function that builds them from the engine copy.
//
//   wireEngine(await loadEngine());
//   const stop = followTabChanges(projectStore());
import type { Readable } from 'svelte/store';
import { installDerivedRules, type DerivedRules } from '../../document/derivedRules';
import { CalculationError } from '../../engine/diagnostics';
import type { DesignObject, Generator } from '../../document/model';
import { joinedSymmetryRules } from '../../document/symmetry/joinedSymmetry';
import { useModelEngine } from '../../document/params';
import { gradientPartnerRules } from '../../document/symmetry/gradientPartnerSync';
import { ithRules } from '../../document/ith/ithCheck';
import { pruneDeletedIthReferences } from '../../document/ith/ithReferences';
import { shapeGeneratorObject, shapeGeneratorPath } from '../../document/generators/shapes';
import { similarityBetween, transformParams } from '../../document/symmetry/symmetry';
import {
  createSymmetryCopies,
  dissolveSymmetryForSelection,
  dissolveSymmetryLinks,
  removeSymmetryAxis,
  updateSymmetryAxis,
} from '../../document/symmetry/symmetryLinks';
import { reflowSymmetry } from '../../document/symmetry/symmetryReflow';
import { stitchTextPose } from '../../document/text/textGenerators';
import { textRules } from '../../document/text/textLayout';
import { rebuildTextCopies } from '../../document/text/textCopies';
import type { EngineModule } from '../../engine/engine';
import { centerlinesOf, installGeometryEngine, resetGeometryCaches } from '../../engine/geometry';
import { carryIthParams, installIthEngine } from '../../engine/ith';
import { installJoinedSymmetryEngine } from '../../engine/joinedSymmetry';
import { installMultiHoopEngine } from '../../engine/multiHoop';
import { installFontEngine } from '../../engine/fonts';
import { installSatinStyleEngine } from '../../engine/satinStyles';
import { planProvider, type PlanProvider } from './planProvider';
import { computeObjectStitches } from '../../engine/stitchJobs';
import { settingsSnapshot, snapshotKey, type SettingsSnapshot } from '../settings/settingsStore';

export type DerivedArea = Partial<DerivedRules> | ((engine: EngineModule, options: WiringOptions) => Partial<DerivedRules>);

export interface WiringOptions {
  /** The stitch settings per-object stitches are computed with (default: the settings store's). */
  readonly snapshot?: () => SettingsSnapshot;
  /** The outline-text rules, which need the loaded fonts of the lettering feature (installed by the shell). */
  readonly outlineText?: Partial<DerivedRules>;
}

const linkedSymmetry: DerivedArea = {
  reflowSymmetry,
  createSymmetryCopies,
  updateSymmetryAxis,
  dissolveSymmetryLinks,
  removeSymmetryAxis,
  dissolveSymmetryForSelection,
  similarityBetween: (from, to) => similarityBetween(from, to) ?? null,
  transformParams,
};

const shapeOutline = (generator: Generator) => {
  if (generator.kind !== 'shape') return null;
  const path = shapeGeneratorPath(generator);
  // A stored shape of a kind this version does not know has no outline.
  return path.subpaths.length > 0 ? path : null;
};

const shapes: DerivedArea = {
  shapeGeneratorPath: shapeOutline,
  shapeGeneratorObject: (genId, generator, previous) =>
    generator.kind === 'shape' && shapeOutline(generator) ? shapeGeneratorObject(genId, generator, previous) : null,
};

const lettering: DerivedArea = (_engine, options) => ({ stitchTextPose, rebuildTextCopies, ...options.outlineText });

const inTheHoop: DerivedArea = {
  carryIthParams: (before, after) => carryIthParams(before, after),
  pruneDeletedIthReferences,
};

const mean = (values: readonly number[]) => (values.length === 0 ? 0 : values.reduce((s, v) => s + v, 0) / values.length);

const stitchEngine: DerivedArea = (engine, options) => {
  const snapshot = options.snapshot ?? (() => settingsSnapshot());
  return {
    objectStitches(object: DesignObject) {
      try {
        return computeObjectStitches(engine, object, snapshot());
      } catch (error) {
        // An object the engine cannot stitch has no stitches to measure.
        if (error instanceof CalculationError) return null;
        throw error;
      }
    },
    stitchSettingsKey: () => snapshotKey(snapshot()),
    centerLines: (rings, pixelsPerMm) =>
      centerlinesOf(rings, { pxPerMm: pixelsPerMm }).map((line) => ({ points: line.points, meanWidthMm: mean(line.widths) })),
    storeMotifPart: (genId, part, path, params, revision) => engine.storeMotifPart(genId, part, JSON.stringify(path), JSON.stringify(params), revision),
    clearMotifParts: (genId) => engine.clearMotifParts(genId),
  };
};

/** Every area's rules, installed in this order (a later area overrides an earlier one's rule). */
export const DERIVED_AREAS: readonly DerivedArea[] = [
  linkedSymmetry,
  joinedSymmetryRules,
  shapes,
  lettering,
  inTheHoop,
  stitchEngine,
  textRules,
  ithRules,
  gradientPartnerRules,
];

/** Hands the engine copy to its wrapper modules and installs every area's rules. */
export function wireEngine(engine: EngineModule, options: WiringOptions = {}): void {
  useModelEngine(engine);
  installGeometryEngine(engine);
  installIthEngine(engine);
  installJoinedSymmetryEngine(engine);
  installMultiHoopEngine(engine);
  installSatinStyleEngine(engine);
  installFontEngine(engine);
  for (const area of DERIVED_AREAS) installDerivedRules(typeof area === 'function' ? area(engine, options) : area);
}

/**
 * Keeps the per-tab caches in step with the tabs: a change of the active tab
 * empties the geometry caches (the shapes of the tab left behind hold no
 * memory) and makes it the plan cache's active tab, whose entries the memory
 * budget keeps first; a change of the tab list frees the plan caches of the
 * tabs that were closed. Answers the unsubscribe action.
 */
export function followTabChanges(
  store: Readable<{ readonly tabs: readonly string[]; readonly activeTabId: string }>,
  plans: () => Pick<PlanProvider, 'dropClosedTabs' | 'budget'> = planProvider,
): () => void {
  let tabs: readonly string[] | undefined;
  let active: string | undefined;
  return store.subscribe(({ tabs: openTabs, activeTabId }) => {
    // The store replaces the tab list only when it changes.
    if (openTabs !== tabs) plans().dropClosedTabs(openTabs);
    if (activeTabId !== active) {
      if (active !== undefined) resetGeometryCaches();
      if (activeTabId !== '') plans().budget.activate(activeTabId);
    }
    tabs = openTabs;
    active = activeTabId;
  });
}
