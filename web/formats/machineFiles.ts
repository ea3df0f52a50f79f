// Machine embroidery files: the engine's readers and writers under their
// own names, over plans as the page holds them.
//
//   const files = machineFiles(engine);
//   const bytes = files.writeDst(plan, 'Rose');
//   const back = files.readMachineFile('rose.dst', bytes, infBytes);
//
// Readers and writers throw an EngineError whose message is the engine's
// plain English text ("Unsupported stitch file: rose.vp3") and whose code
// says which failure it is ("format.unsupported"). Thread entries may
// carry their catalogue thread {manufacturer, series, code}, which INF, PES
// and VP3 files store.

import { packPlan, unpackPlan, type StitchPlan } from '../engine/plan';
import { unwrap, type EngineReply } from '../engine/reply';

export type ReadableFormat = 'exp' | 'dst' | 'pes' | 'jef' | 'tap';
export type WritableFormat = ReadableFormat | 'vp3' | 'xxx';

export interface FormatInfo {
  extension: WritableFormat;
  maxStitch: number;
  maxJump: number;
  readable: boolean;
}

type BytesAnswer = EngineReply<Uint8Array>;
type PlanAnswer = EngineReply<{ xy: Float64Array; commands: Uint8Array; meta: string }>;

/** The functions of the engine's formats binding. */
export interface FormatsBinding {
  machineFormatOf(name: string): string;
  machineFormats(): string;
  readMachineFile(name: string, bytes: Uint8Array, companion: Uint8Array | null): PlanAnswer;
  writeMachineFile(format: string, xy: Float64Array, commands: Uint8Array, meta: string, designName: string): BytesAnswer;
  writeInf(xy: Float64Array, commands: Uint8Array, meta: string): BytesAnswer;
  writeBmp(rgba: Uint8Array, width: number, height: number): BytesAnswer;
}

export interface MachineFiles {
  /** The read format of a file name, from its last extension in any case. */
  machineFormatOf(name: string): ReadableFormat | null;
  formats(): FormatInfo[];
  /** Reads a machine file; companion is an INF found beside an EXP, DST or TAP file. */
  readMachineFile(name: string, bytes: Uint8Array, companion?: Uint8Array | null): StitchPlan;
  writeDst(plan: StitchPlan, designName: string): Uint8Array;
  writePes(plan: StitchPlan, designName?: string): Uint8Array;
  writeJef(plan: StitchPlan): Uint8Array;
  writeVp3(plan: StitchPlan): Uint8Array;
  writeXxx(plan: StitchPlan): Uint8Array;
  writeTap(plan: StitchPlan): Uint8Array;
  writeExp(plan: StitchPlan): Uint8Array;
  /** Any format by its extension. */
  write(format: WritableFormat, plan: StitchPlan, designName?: string): Uint8Array;
  /** The INF colour companion of an EXP file. */
  writeInf(plan: StitchPlan): Uint8Array;
  /** The BMP picture companion: RGBA pixels, rows top to bottom, as a canvas gives them. */
  writeBmp(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): Uint8Array;
}

/** A plan in packed form with its meta as JSON text. */
function pack(plan: StitchPlan): { xy: Float64Array; commands: Uint8Array; meta: string } {
  const { xy, commands, meta } = packPlan(plan);
  return { xy, commands, meta: JSON.stringify(meta) };
}

export function machineFiles(binding: FormatsBinding): MachineFiles {
  const write = (format: WritableFormat, plan: StitchPlan, designName = '') => {
    const { xy, commands, meta } = pack(plan);
    return unwrap(binding.writeMachineFile(format, xy, commands, meta, designName));
  };
  return {
    machineFormatOf: (name) => (binding.machineFormatOf(name) || null) as ReadableFormat | null,
    formats: () => JSON.parse(binding.machineFormats()) as FormatInfo[],
    readMachineFile(name, bytes, companion = null) {
      const { xy, commands, meta } = unwrap(binding.readMachineFile(name, bytes, companion));
      return unpackPlan({ xy, commands, meta: JSON.parse(meta), owners: [] });
    },
    writeDst: (plan, designName) => write('dst', plan, designName),
    writePes: (plan, designName = 'Untitled') => write('pes', plan, designName),
    writeJef: (plan) => write('jef', plan),
    writeVp3: (plan) => write('vp3', plan),
    writeXxx: (plan) => write('xxx', plan),
    writeTap: (plan) => write('tap', plan),
    writeExp: (plan) => write('exp', plan),
    write,
    writeInf(plan) {
      const { xy, commands, meta } = pack(plan);
      return unwrap(binding.writeInf(xy, commands, meta));
    },
    writeBmp: (rgba, width, height) =>
      unwrap(binding.writeBmp(rgba instanceof Uint8Array ? rgba : new Uint8Array(rgba.buffer, rgba.byteOffset, rgba.length), width, height)),
  };
}
