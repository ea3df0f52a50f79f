// The sewing instructions of an in-the-hoop package, as texts: per frame its
// in-the-hoop objects and their workflow steps with label, note, stop
// number and the fabric layers they place. The dialog lists them and the
// instruction pages print them.
//
//   const stems = ithPackageStems(pkg, project.designName);
//   for (const step of ithObjectSteps(frame, object, translate)) step.label;
import type { DesignObject, Path, Project } from '../../document/model';
import type { Point } from '../../engine/geometry';
import type { StitchPlan } from '../../engine/plan';

export interface IthPiece {
  ownerId: string;
  name: string;
  /** Closed polygons at full scale, in millimetres. */
  path: Path;
  folds: Point[][];
  quantity: number;
  mirrored: boolean;
}

/** One frame of the package as the stitch worker answers it. */
export interface IthWorksheetFrame {
  index: number;
  rootId?: string | null;
  quantity: number;
  project: Project;
  plan: StitchPlan;
  objectIds: readonly string[];
  pieces: readonly IthPiece[];
  /** Per in-the-hoop object id, the construction lines its diagram shows (the dialog asks the worker for them). */
  lines?: Readonly<Record<string, IthDiagramLines>>;
}

/** An in-the-hoop object's construction lines, in the frame's millimetres. */
export interface IthDiagramLines {
  /** The seam runs, openings left out. */
  seams: readonly (readonly Point[])[];
  /** The front fabric's fixing line. */
  fronts: readonly (readonly Point[])[];
  /** The attached parts' outlines where they are sewn on. */
  attachments: readonly (readonly Point[])[];
}

export interface IthWorksheetPackage {
  frames: readonly IthWorksheetFrame[];
}

type Translate = (key: string, vars?: Record<string, unknown>) => string;

interface StepRecord {
  id?: string;
  kind?: string;
  note?: string;
  messageKey?: string;
  construction?: string;
  layerIds?: string[];
}

interface LayerRecord {
  id: string;
  name: string;
  location: string;
  face: string;
}

export interface IthLayer {
  name: string;
  top: boolean;
  right: boolean;
}

export interface IthStepText {
  kind: string;
  /** The step's label: for an action step the machine stop's own message. */
  label: string;
  /** The step's note, not repeated for a custom action whose label is the note. */
  note: string;
  /** For action steps: the stop's number in the frame's stop list. */
  stopNumber?: number;
  /** The layers this step places. */
  places: IthLayer[];
  /** Lines to print after the step: allowance, seam offset, passes and stitch length. */
  details: string[];
}

const stepsOf = (o: DesignObject) => ((o.params as { steps?: unknown[] }).steps ?? []) as StepRecord[];
const layersOf = (o: DesignObject) => ((o.params as { layers?: unknown[] }).layers ?? []) as LayerRecord[];
const numberParam = (o: DesignObject, key: string) => Number((o.params as unknown as Record<string, unknown>)[key] ?? 0);

/** The frame's in-the-hoop objects in object order. */
export const ithObjectsOf = (frame: IthWorksheetFrame) =>
  frame.project.objects.filter((o) => o.params.mode === 'ith' && o.visible !== false && frame.objectIds.includes(o.id));

/** "<layer> · <top or bottom> · <right or wrong side>". */
export const layerLine = (layer: IthLayer, translate: Translate) =>
  `${layer.name} · ${translate(layer.top ? 'ith.pdf.top' : 'ith.pdf.bottom')} · ${translate(layer.right ? 'ith.pdf.right' : 'ith.pdf.wrong')}`;

export function ithObjectSteps(frame: IthWorksheetFrame, object: DesignObject, translate: Translate, format: (v: number) => string): IthStepText[] {
  const layers = new Map(layersOf(object).map((l) => [l.id, { name: translate(l.name), top: l.location !== 'bottom', right: l.face !== 'wrong' }]));
  // The object's machine stops in plan order, numbered by their place in the whole stop list.
  const stops = frame.plan.stopHints.flatMap((hint, i) => (hint.objectId === object.id ? [{ hint, number: i + 1 }] : []));
  const actionStops = stops.filter((s) => s.hint.messageKey !== 'ith.action.trimFront');
  const partFrame = frame.rootId != null;
  const rawEdge = (object.params as { kind?: string }).kind === 'raw-edge';
  let actions = 0;
  return stepsOf(object).map((step) => {
    const kind = step.kind ?? 'action';
    const own = step.messageKey ? translate(step.messageKey) : translate(`ith.step.${kind}`);
    let label = own;
    let stopNumber: number | undefined;
    if (kind === 'action') {
      actions += 1;
      const stop = actionStops[actions - 1];
      stopNumber = stop?.number ?? actions;
      label = stop ? translate(stop.hint.messageKey, stop.hint.params) : own;
    }
    if (kind === 'finish' && partFrame) label = translate(rawEdge ? 'ith.pdf.partFinishRaw' : 'ith.pdf.partFinish');
    const custom = step.messageKey === 'ith.action.custom';
    const details: string[] = [];
    if (kind === 'placement') details.push(`${translate('ith.allowance')}: ${format(numberParam(object, 'allowanceMm'))} mm`);
    if (kind === 'fix' && !step.construction) details.push(`${translate('ith.frontSeamOffset')}: ${format(numberParam(object, 'frontSeamOffsetMm'))} mm`);
    if (kind === 'seam') {
      details.push(
        `${translate('ith.passes')}: ${format(numberParam(object, 'passes'))} · ${translate('param.stitchLen')}: ${format(numberParam(object, 'stitchLenMm'))} mm`,
      );
    }
    return {
      kind,
      label,
      note: custom ? '' : (step.note ?? ''),
      ...(stopNumber !== undefined ? { stopNumber } : {}),
      places: kind === 'action' ? (step.layerIds ?? []).flatMap((id) => (layers.has(id) ? [layers.get(id)!] : [])) : [],
      details,
    };
  });
}

/** "File {number}: {name} · {quantity} times" of a frame. */
export const ithFileLabel = (frame: IthWorksheetFrame, k: number, stems: readonly string[], translate: Translate) =>
  translate('ith.file', { number: k + 1, name: stems[k] ?? '', quantity: frame.quantity });
