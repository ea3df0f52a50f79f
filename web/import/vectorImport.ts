// Importing a drawing file (SVG or DXF) into the open tab: the engine reads
// the text, the shapes become design objects, and they join the project as
// one new group (an SVG scaled down to 90 % of the hoop and centred, a DXF
// at its own size, both turned with the view) or, while a stitch file is
// open for editing, join it as live objects (an SVG fitted the same way, a
// DXF centred). Warnings show in the result dialog in the interface
// language; without warnings a success notice is enough.
//
//   const importVector = createVectorImport(deps);
//   await importVector('svg', 'icon.svg', text);
import { centerObjects, fitIntoHoop } from '../document/hoopFit';
import type { DesignObject, PaletteEntry } from '../document/model';
import { errorMessage } from '../engine/calculationText';
import { importDxf, importSvg, type ImportEngine, type ImportWarning } from '../engine/imports';
import { drawingObjects, type DrawingDefaults } from './drawingObjects';

export type VectorKind = 'svg' | 'dxf';

export interface ImportSummary {
  readonly count: number;
  readonly colors: number;
  readonly warnings: readonly string[];
}

type Translate = (key: string, params?: Record<string, string | number>) => string;

export interface VectorImportDeps {
  readonly engine: () => ImportEngine;
  readonly defaults: () => DrawingDefaults;
  readonly hoop: () => { readonly widthMm: number; readonly heightMm: number };
  readonly quarterTurns: () => number;
  /** Whether a stitch file is open for editing, which takes the objects instead of the project. */
  readonly stitchSession: () => boolean;
  /** Adds the objects to the project as one group and answers how many palette entries were new. */
  readonly addToProject: (objects: readonly DesignObject[], colors: readonly PaletteEntry[], quarterTurns: number) => number;
  readonly addToStitchFile: (items: readonly { object: DesignObject; color: PaletteEntry }[]) => void;
  readonly showResult: (title: string, result: ImportSummary) => void;
  readonly notify: (kind: 'ok' | 'err', text: string) => void;
  readonly translate: Translate;
}

/** The grey a live object takes when its colour is missing from the import. */
const FALLBACK_COLOR = { hex: '#808080', name: 'Faden' };

/** A warning in the interface language; the importer's own text where no translation exists. */
export function warningText(warning: ImportWarning, translate: Translate): string {
  const text = translate(warning.key, warning.params);
  return text === warning.key ? warning.text : text;
}

export function createVectorImport(deps: VectorImportDeps) {
  return async function importVector(kind: VectorKind, _name: string, text: string): Promise<void> {
    const title = deps.translate(kind === 'svg' ? 'dlg.svg.title' : 'dlg.dxf.title');
    const fail = (msg: string) => deps.notify('err', deps.translate('dlg.svg.error', { msg }));
    try {
      const drawing = kind === 'svg' ? importSvg(deps.engine(), text) : importDxf(deps.engine(), text);
      const { objects, colors } = drawingObjects(drawing, deps.defaults());
      const warnings = drawing.warnings.map((w) => warningText(w, deps.translate));
      let added: number;
      if (deps.stitchSession()) {
        if (objects.length === 0) return fail(deps.translate('export.none'));
        const placed = kind === 'svg' ? fitIntoHoop(objects, deps.hoop()) : centerObjects(objects);
        deps.addToStitchFile(
          placed.map((object) => ({ object, color: colors.find((c) => c.id === object.colorId) ?? { id: object.colorId, ...FALLBACK_COLOR } })),
        );
        added = colors.length;
      } else {
        const placed = kind === 'svg' ? fitIntoHoop(objects, deps.hoop()) : objects;
        added = deps.addToProject(placed, colors, deps.quarterTurns());
      }
      const summary = { count: objects.length, colors: added, warnings };
      if (warnings.length > 0) deps.showResult(title, summary);
      else deps.notify('ok', deps.translate('dlg.svg.success', { n: summary.count, m: summary.colors }));
    } catch (error) {
      fail(errorMessage(error));
    }
  };
}
