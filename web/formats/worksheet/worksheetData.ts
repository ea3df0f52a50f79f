// The facts a worksheet prints about a stitch plan: size against the hoop,
// counts, thread and time, the colour sequence with stitches, thread and
// stops per colour, the machine stops in order and the patches they place.
//
//   const data = worksheetData(plan, { designName: 'Rose', hoopName: '130 × 180', hoopWidthMm: 130, hoopHeightMm: 180 });
//   data.colors[0].threadMm;   // the colours' thread adds up to plan.stats.threadMm
import { shownDesignName, type Project } from '../../document/model';
import type { PlanThread, StitchPlan } from '../../engine/plan';
import { hoopDisplayName } from '../../document/hoops';
import { safeFileName } from '../../platform/fileNames';
import { Extent } from './extent';

export interface WorksheetMeta {
  designName: string;
  hoopName?: string;
  hoopWidthMm?: number;
  hoopHeightMm?: number;
}

export interface WorksheetThread {
  manufacturer: string;
  series: string;
  code: string;
}

export interface WorksheetColor {
  order: number;
  colorId: string;
  hex: string;
  name: string;
  thread?: WorksheetThread;
  stitches: number;
  threadMm: number;
  stops: number;
}

export interface WorksheetStop {
  order: number;
  colorOrder: number;
  messageKey: string;
  params?: Record<string, unknown>;
}

export interface WorksheetPatch {
  objectId: string;
  n: number;
  total: number;
}

export interface WorksheetData {
  designName: string;
  hoopName: string;
  hoopWidthMm: number;
  hoopHeightMm: number;
  widthMm: number;
  heightMm: number;
  oversize: boolean;
  stitchCount: number;
  jumpCount: number;
  trimCount: number;
  colorChanges: number;
  estMinutes: number;
  threadMm: number;
  colorCount: number;
  colors: WorksheetColor[];
  stopList: WorksheetStop[];
  patches: WorksheetPatch[];
  positionCompensation?: PositionSettings;
}

/** The settings a plan's position compensation ran with. */
export interface PositionSettings {
  strengthPct: number;
  rangeMm: number;
  maxShiftMm: number;
}

/** How far the stitches may pass the hoop's edge and still count as inside. */
const HOOP_TOLERANCE_MM = 0.01;

function threadOf(entry: PlanThread): WorksheetThread | undefined {
  const t = entry.thread as Partial<WorksheetThread> | undefined;
  if (!t || typeof t !== 'object') return undefined;
  return { manufacturer: String(t.manufacturer ?? ''), series: String(t.series ?? ''), code: String(t.code ?? '') };
}

function stitchExtent(plan: StitchPlan): Extent | null {
  const extent = new Extent();
  for (const s of plan.stitches) if (s.cmd === 'stitch') extent.add(s.x, s.y);
  return extent.empty ? null : extent;
}

/** The stitches leave the hoop rectangle centred on the origin by more than the tolerance. */
function leavesHoop(extent: Extent, width: number, height: number): boolean {
  const hw = width / 2 + HOOP_TOLERANCE_MM;
  const hh = height / 2 + HOOP_TOLERANCE_MM;
  return extent.minX < -hw || extent.maxX > hw || extent.minY < -hh || extent.maxY > hh;
}

function compensationSettings(report: unknown): PositionSettings | undefined {
  const settings = (report as { settings?: Partial<PositionSettings> } | undefined)?.settings;
  if (!settings || typeof settings !== 'object') return undefined;
  return { strengthPct: Number(settings.strengthPct ?? 0), rangeMm: Number(settings.rangeMm ?? 0), maxShiftMm: Number(settings.maxShiftMm ?? 0) };
}

export function worksheetData(plan: StitchPlan, meta: WorksheetMeta): WorksheetData {
  const colors: WorksheetColor[] = plan.threadOrder.map((entry, i) => ({
    order: i + 1,
    colorId: entry.id,
    hex: entry.hex,
    name: entry.name,
    ...(threadOf(entry) ? { thread: threadOf(entry) } : {}),
    stitches: 0,
    threadMm: 0,
    stops: 0,
  }));
  // The colour of every stitch index; a stop before the first change belongs to colour 1.
  const colorAt: number[] = new Array(plan.stitches.length);
  let color = 0;
  let previous: { x: number; y: number } | null = null;
  plan.stitches.forEach((s, i) => {
    if (s.cmd === 'colorChange') color += 1;
    colorAt[i] = color;
    const entry = colors[color];
    if (s.cmd !== 'stitch') {
      // Any other command breaks the sewn chain.
      previous = null;
      if (s.cmd === 'stop' && entry) entry.stops += 1;
      return;
    }
    if (entry) {
      entry.stitches += 1;
      if (previous) entry.threadMm += Math.hypot(s.x - previous.x, s.y - previous.y);
    }
    previous = s;
  });
  const sewn = colors.reduce((sum, c) => sum + c.threadMm, 0);
  if (sewn > 0) for (const c of colors) c.threadMm *= plan.stats.threadMm / sewn;

  const stopList: WorksheetStop[] = plan.stopHints.map((hint, i) => ({
    order: i + 1,
    colorOrder: Math.min((colorAt[hint.stitchIndex] ?? color) + 1, colors.length),
    messageKey: hint.messageKey,
    ...(hint.params ? { params: hint.params } : {}),
  }));
  const patches: WorksheetPatch[] = plan.stopHints
    .filter((h) => typeof h.params?.n === 'number' && typeof h.params?.count === 'number')
    .map((h) => ({ objectId: h.objectId, n: h.params!.n as number, total: h.params!.count as number }));

  const extent = stitchExtent(plan);
  const compensation = compensationSettings(plan.positionCompensation);
  const hoopWidthMm = meta.hoopWidthMm ?? 0;
  const hoopHeightMm = meta.hoopHeightMm ?? 0;
  return {
    designName: meta.designName,
    hoopName: meta.hoopName ?? '',
    hoopWidthMm,
    hoopHeightMm,
    widthMm: extent ? extent.maxX - extent.minX : 0,
    heightMm: extent ? extent.maxY - extent.minY : 0,
    oversize: extent !== null && hoopWidthMm > 0 && hoopHeightMm > 0 && leavesHoop(extent, hoopWidthMm, hoopHeightMm),
    stitchCount: plan.stats.stitchCount,
    jumpCount: plan.stats.jumpCount,
    trimCount: plan.stats.trimCount,
    colorChanges: plan.stats.colorChanges,
    estMinutes: plan.stats.estMinutes,
    threadMm: plan.stats.threadMm,
    colorCount: colors.length,
    colors,
    stopList,
    patches,
    ...(compensation ? { positionCompensation: compensation } : {}),
  };
}

/** The patches a project bundles: two or more visible appliqué patches, numbered in object order. */
function bundledPatches(project: Project): WorksheetPatch[] {
  if (!project.bundlePatches) return [];
  const patches = project.objects.filter((o) => o.visible && !o.registration && o.params.mode === 'applique' && o.params.isPatch);
  if (patches.length < 2) return [];
  return patches.map((o, i) => ({ objectId: o.id, n: i + 1, total: patches.length }));
}

/**
 * A project's worksheet from its plan: the design name, the hoop as it is
 * shown; without numbered stops, the bundled patches.
 */
export function projectWorksheetData(project: Project, plan: StitchPlan): WorksheetData {
  const data = worksheetData(plan, {
    designName: project.designName,
    hoopName: hoopDisplayName(project.hoop.name),
    hoopWidthMm: project.hoop.widthMm,
    hoopHeightMm: project.hoop.heightMm,
  });
  return data.patches.length > 0 ? data : { ...data, patches: bundledPatches(project) };
}

/** The sheet's heading: the design name as shown, the untitled text for a design without a name. */
export const worksheetTitle = (designName: string, translate: (key: string) => string) =>
  shownDesignName(designName, translate) || translate('worksheet.untitled');

/** "<design> – <worksheet title>.pdf", the untitled text for a design without a name. */
export function worksheetPdfName(designName: string, translate: (key: string) => string): string {
  const design = designName.trim() ? safeFileName(designName) : translate('worksheet.untitled');
  return `${design} – ${translate('worksheet.title')}.pdf`;
}
