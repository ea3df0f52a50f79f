// The export dispatcher of a project tab: turns the design into machine
// files (one format, all of them, or one file per hoop frame of a design
// larger than the hoop), names them, adds their companions and hands them
// over in one go. Every await is followed by a check that
// the design and the tab are still the ones the export began with.
//
//   const exports = createExportDispatcher(exportDependencies());
//   await runExport(() => exports.exportFormat('dst'));
import { shownDesignName, type Project, type DesignObject, type PaletteEntry } from '../../document/model';
import type { JobHandle } from '../../stores/compute/jobQueue';
import type { ExportPlanning, FrameProjects } from '../../engine/multiHoop';
import type { StitchPlan } from '../../engine/plan';
import { ithPackageStems } from '../../formats/ithPackageStems';
import type { MachineFiles, WritableFormat } from '../../formats/machineFiles';
import type { NamedFile, Sidecar } from '../../platform/bytes';
import { safeFileName, timestampedFileName } from '../../platform/fileNames';
import { outsideHoop } from '../../document/hoopFit';

/** The machine formats, in the order they are listed and written. */
export const MACHINE_FORMATS = ['dst', 'exp', 'pes', 'jef', 'vp3', 'xxx', 'tap'] as const satisfies readonly WritableFormat[];
export type MachineFormat = (typeof MACHINE_FORMATS)[number];

export interface PendingHoop {
  readonly format: MachineFormat | 'all';
  readonly plan: StitchPlan;
}

/** What a multi-hoop export needs beside the single-design exports. */
export interface MultiHoopExport {
  /** Whether the design is sewn in more than one hooping: the Export menu then offers the frame files. */
  active(project: Project): boolean;
  /** The multi-hoop view's settings now. */
  planning(): ExportPlanning;
  /** The engine's frame list: one design per frame, in hoop coordinates. */
  frameProjects(project: Project, planning: ExportPlanning): FrameProjects;
  /** A frame's design compiled as the export sews it; `frame` counts from 0. */
  compileFrame(
    project: Project,
    options: { tieStitches: true; stopAfterRegistration: boolean; multiHoop: true },
    tabId: string,
    frame: number,
  ): JobHandle<StitchPlan>;
}

export interface ExportDependencies {
  /** The active project tab now. */
  current(): { project: Project; tabId: string };
  planForTab(project: Project, tabId: string): JobHandle<StitchPlan>;
  /** Keeps a plan for the tab's design, so the next export (and the canvas) need not compute it again. */
  storePlan(tabId: string, project: Project, plan: StitchPlan): void;
  files(): MachineFiles;
  /** The 100-pixel design thumbnail as RGBA pixels, or null when it cannot be drawn. */
  thumbnail(objects: readonly DesignObject[], palette: readonly PaletteEntry[]): Uint8ClampedArray | null;
  jefNotice(format: string, plan: StitchPlan): Promise<boolean>;
  exportFiles(files: readonly NamedFile[], folder: boolean): Promise<{ count: number } | null>;
  notify(kind: 'ok' | 'err', text: string): void;
  translate(key: string, vars?: Record<string, unknown>): string;
  formatInteger(n: number): string;
  /** Parks a plan behind the hoop question. */
  askHoop(pending: PendingHoop): void;
  clearExportFailure(tabId: string): void;
  recordExportFailure(tabId: string, error: unknown): void;
  /** Whether some visible object needs the in-the-hoop package instead. */
  hasIthObjects(project: Project): boolean;
  multiHoop: MultiHoopExport;
  /** The in-the-hoop package of the project: one frame per prepared part and one for the article. */
  ithPackage(project: Project): JobHandle<IthPackage>;
  /** Says where a tablet export went (nothing on the desktop). */
  showExportLocation(): void;
  /** Starts the next frame of a multi-hoop export: the activity indicator paints before its compile. */
  framePhase(): Promise<void>;
  now(): Date;
}

/** One frame of an in-the-hoop package: its design, its plan and the ids of the objects it sews. */
export interface IthPackageFrame {
  readonly index: number;
  readonly rootId?: string | null;
  readonly project: Project;
  readonly plan: StitchPlan & { readonly requiresExplicitJumps?: boolean };
  readonly objectIds: readonly string[];
}
export interface IthPackage {
  readonly frames: readonly IthPackageFrame[];
}

/** Thrown when the design or the tab changed while the export computed. */
export class ExportChangedError extends Error {}

export const THUMBNAIL_PIXELS = 100;

export function writeMachineFile(files: MachineFiles, format: MachineFormat, plan: StitchPlan, name: string): Uint8Array {
  return files.write(MACHINE_FORMATS.includes(format) ? format : 'pes', plan, name);
}

/** An EXP file carries its thread colours (INF) and a picture (BMP, when it can be drawn). */
export function machineCompanions(
  deps: Pick<ExportDependencies, 'files' | 'thumbnail'>,
  format: MachineFormat,
  plan: StitchPlan,
  objects: readonly DesignObject[],
  palette: readonly PaletteEntry[],
): Sidecar[] {
  if (format !== 'exp') return [];
  const files = deps.files();
  const sidecars: Sidecar[] = [{ ext: 'inf', data: files.writeInf(plan) }];
  const pixels = deps.thumbnail(objects, palette);
  if (pixels) sidecars.push({ ext: 'bmp', data: files.writeBmp(pixels, THUMBNAIL_PIXELS, THUMBNAIL_PIXELS) });
  return sidecars;
}

/**
 * The names of a multi-hoop export's frame files: one stamp and one safe
 * name for all, frames numbered by position from 1; frames without stitches
 * get no file, and the others keep their numbers.
 */
export function frameFileNames(designName: string, format: string, frameHasStitches: readonly boolean[], date: Date): (string | null)[] {
  const prefix = timestampedFileName(designName, '', date);
  return frameHasStitches.map((has, i) => (has ? `${prefix}_Rahmen${i + 1}.${format}` : null));
}

export function createExportDispatcher(deps: ExportDependencies) {
  const t = deps.translate;

  /** The plan of the active tab; fails with "redwork.exportChanged" when the design changed meanwhile. */
  async function planForExport(): Promise<{ plan: StitchPlan; project: Project; tabId: string }> {
    const { project, tabId } = deps.current();
    deps.clearExportFailure(tabId);
    const job = deps.planForTab(project, tabId);
    try {
      const plan = await job.promise;
      assertUnchanged(project, tabId);
      deps.storePlan(tabId, project, plan);
      return { plan, project, tabId };
    } catch (error) {
      if (!(error instanceof ExportChangedError) && unchanged(project, tabId)) deps.recordExportFailure(tabId, error);
      throw error;
    } finally {
      job.release();
    }
  }

  const unchanged = (project: Project, tabId: string) => {
    const now = deps.current();
    return now.project === project && now.tabId === tabId;
  };
  function assertUnchanged(project: Project, tabId: string) {
    if (!unchanged(project, tabId)) throw new ExportChangedError(t('redwork.exportChanged'));
  }

  /** Plan, no-stitch and hoop checks; null when the export ends here. */
  async function checkedPlan(format: MachineFormat | 'all'): Promise<StitchPlan | null> {
    const { plan } = await planForExport();
    if (plan.stats.stitchCount === 0) {
      deps.notify('err', t('export.none'));
      return null;
    }
    const { project } = deps.current();
    if (outsideHoop(plan.stats, project.hoop)) {
      deps.askHoop({ format, plan });
      return null;
    }
    return plan;
  }

  async function writeOne(format: MachineFormat, plan: StitchPlan, warning = ''): Promise<void> {
    const { project, tabId } = deps.current();
    const fileName = timestampedFileName(project.designName, `.${format}`, deps.now());
    if (!(await deps.jefNotice(format, plan)) || !unchanged(project, tabId)) return;
    const file: NamedFile = {
      name: fileName,
      data: writeMachineFile(deps.files(), format, plan, project.designName),
      sidecars: machineCompanions(deps, format, plan, project.objects, project.palette),
    };
    const answer = await deps.exportFiles([file], false);
    if (answer === null) return;
    deps.notify('ok', warning + t('export.success', { file: fileName, n: deps.formatInteger(plan.stats.stitchCount) }));
  }

  async function writeAll(plan: StitchPlan, warning = ''): Promise<void> {
    const { project, tabId } = deps.current();
    if (!(await deps.jefNotice('all', plan)) || !unchanged(project, tabId)) return;
    const date = deps.now();
    const files = MACHINE_FORMATS.map((format) => ({
      name: timestampedFileName(project.designName, `.${format}`, date),
      data: writeMachineFile(deps.files(), format, plan, project.designName),
      sidecars: machineCompanions(deps, format, plan, project.objects, project.palette),
    }));
    const answer = await deps.exportFiles(files, true);
    if (answer === null) return;
    deps.showExportLocation();
    deps.notify('ok', warning + t('export.allSuccess', { name: shownDesignName(project.designName, t), n: deps.formatInteger(plan.stats.stitchCount) }));
  }

  /**
   * The VP3 stop warning, shown in the success toast rather than before it,
   * so the success never hides it.
   */
  const stopWarning = (plan: StitchPlan) => (plan.stats.stops > 0 ? t('export.vp3Stops', { n: deps.formatInteger(plan.stats.stops) }) + ' ' : '');

  /** The frames' files in frame order; frames without stitches are skipped and keep their numbers free. */
  async function writeFrames(format: MachineFormat): Promise<void> {
    const { project, tabId } = deps.current();
    if (project.positionCompensation?.enabled) return deps.notify('err', t('position.error.multihoop'));
    const planning = deps.multiHoop.planning();
    if (planning.mode === 'manual' && (project.manualHoops ?? []).length === 0) return deps.notify('err', t('multihoop.noManual'));
    const list = deps.multiHoop.frameProjects(project, planning);
    if (planning.mode !== 'manual' && list.cells === 0) return deps.notify('err', t('export.none'));
    if (planning.mode !== 'manual' && list.cells <= 1) return deps.notify('err', t('multihoop.single'));
    const date = deps.now();
    const plans: StitchPlan[] = [];
    for (const [k, frame] of list.frames.entries()) {
      // Each frame is a phase of its own: the indicator paints before its compile.
      await deps.framePhase();
      const job = deps.multiHoop.compileFrame(frame.project, { tieStitches: true, stopAfterRegistration: k > 0, multiHoop: true }, tabId, k);
      try {
        plans.push(await job.promise);
      } finally {
        job.release();
      }
      assertUnchanged(project, tabId);
    }
    const names = frameFileNames(
      project.designName,
      format,
      plans.map((p) => p.stats.stitchCount > 0),
      date,
    );
    // The frame files carry the name their file names are made of.
    const label = safeFileName(project.designName);
    const files: NamedFile[] = [];
    names.forEach((name, k) => {
      if (name === null) return;
      const { objects, palette } = list.frames[k]!.project;
      files.push({
        name,
        data: writeMachineFile(deps.files(), format, plans[k]!, label),
        sidecars: machineCompanions(deps, format, plans[k]!, objects, palette),
      });
    });
    if (files.length === 0) return deps.notify('err', t('export.none'));
    const withStop = plans.find((p) => p.stats.stops > 0) ?? plans[0]!;
    if (!(await deps.jefNotice(format, withStop)) || !unchanged(project, tabId)) return;
    const answer = await deps.exportFiles(files, true);
    if (answer === null) return;
    deps.notify('ok', t('multihoop.done', { n: deps.formatInteger(answer.count) }));
  }

  /**
   * An in-the-hoop design exports its package: every frame in every asked
   * format, named by the package's stems. VP3 is left out of "all" when a
   * frame's plan relies on jump detours VP3 does not keep.
   */
  async function writeIth(format: MachineFormat | 'all'): Promise<void> {
    const { project, tabId } = deps.current();
    deps.clearExportFailure(tabId);
    const job = deps.ithPackage(project);
    let frames: readonly IthPackageFrame[];
    try {
      frames = (await job.promise).frames;
      assertUnchanged(project, tabId);
    } catch (error) {
      if (!(error instanceof ExportChangedError) && unchanged(project, tabId)) deps.recordExportFailure(tabId, error);
      throw error;
    } finally {
      job.release();
    }
    if (frames.length === 0) return deps.notify('err', t('export.none'));
    if (format === 'jef' || format === 'all') {
      const asked = frames.find((f) => f.plan.stats.stops > 0) ?? frames[0]!;
      if (!(await deps.jefNotice(format, asked.plan))) return;
    }
    if (!unchanged(project, tabId)) return;
    const withoutVp3 = format === 'all' && frames.some((f) => f.plan.requiresExplicitJumps === true);
    const formats = format === 'all' ? MACHINE_FORMATS.filter((f) => !(withoutVp3 && f === 'vp3')) : [format];
    const stems = ithPackageStems({ frames }, project.designName);
    const files: NamedFile[] = frames.flatMap((frame, i) => {
      const objects = frame.project.objects.filter((o) => frame.objectIds.includes(o.id));
      return formats.map((f) => ({
        name: `${stems[i]}.${f}`,
        data: writeMachineFile(deps.files(), f, frame.plan, stems[i]!),
        sidecars: machineCompanions(deps, f, frame.plan, objects, frame.project.palette),
      }));
    });
    const answer = await deps.exportFiles(files, true);
    if (answer === null) return;
    deps.showExportLocation();
    deps.notify('ok', t(withoutVp3 ? 'ith.export.doneNoVp3' : 'ith.export.done'));
  }

  return {
    planForExport,
    async exportFormat(format: MachineFormat): Promise<void> {
      if (deps.hasIthObjects(deps.current().project)) return writeIth(format);
      const plan = await checkedPlan(format);
      if (!plan) return;
      return writeOne(format, plan, format === 'vp3' ? stopWarning(plan) : '');
    },
    async exportAll(): Promise<void> {
      if (deps.hasIthObjects(deps.current().project)) return writeIth('all');
      const plan = await checkedPlan('all');
      if (!plan) return;
      return writeAll(plan, stopWarning(plan));
    },
    /** Whether the Export menu offers one file per hoop frame instead of the single-design entries. */
    multiHoopActive: () => {
      const { project } = deps.current();
      return !deps.hasIthObjects(project) && deps.multiHoop.active(project);
    },
    /** One machine file per hoop frame, in a folder. */
    exportMultiHoop(format: MachineFormat): Promise<void> {
      if (deps.hasIthObjects(deps.current().project)) return writeIth(format);
      return writeFrames(format);
    },
    /** The user confirmed a plan larger than the hoop: write it, without the stop warning. */
    hoopConfirmed(pending: PendingHoop): Promise<void> {
      return pending.format === 'all' ? writeAll(pending.plan) : writeOne(pending.format, pending.plan);
    },
  };
}

export type ExportDispatcher = ReturnType<typeof createExportDispatcher>;
