// Small value rules of the panels: the background image's quarter turns,
// the angle dial's reading of a pointer, and the pull-compensation presets
// kept in browser storage.
//
//   turnedImage(0, -90);                 // 270
//   dialAngle({ x: 0, y: -1 });          // 90: straight up
import { readStored, writeStored } from '../../shell/storage';

/** A rotation kept in [0, 360) after turning by `by` degrees. */
export const turnedImage = (rotationDeg: number, by: number) => ((((rotationDeg + by) % 360) + 360) % 360);

/** The fill angle a pointer offset from the dial's centre sets (screen y down, angles y up): 0..180, whole degrees. */
export function dialAngle(offset: { x: number; y: number }): number {
  const deg = Math.round((Math.atan2(-offset.y, offset.x) * 180) / Math.PI);
  return ((deg % 180) + 180) % 180;
}

export interface PullCompPreset {
  readonly id: string;
  readonly name: string;
  readonly mm: number;
  readonly pct: number;
  readonly builtin?: true;
}

export const PULL_COMP_KEY = 'loomquill.pullCompPresets';
export const PRESET_NAME_MAX = 24;
const BUILT_IN: readonly PullCompPreset[] = [
  { id: 'firm', name: 'fabric.firm', mm: 0.2, pct: 0, builtin: true },
  { id: 'stretch', name: 'fabric.stretch', mm: 0.3, pct: 3, builtin: true },
  { id: 'veryStretch', name: 'fabric.veryStretch', mm: 0.4, pct: 6, builtin: true },
];

/** The stored presets; the built-in list when none are stored or the stored text is unreadable. */
export function loadPresets(): PullCompPreset[] {
  const text = readStored(PULL_COMP_KEY);
  if (text === null) return [...BUILT_IN];
  try {
    const list = JSON.parse(text) as unknown;
    if (!Array.isArray(list)) return [...BUILT_IN];
    return list.filter(
      (p): p is PullCompPreset => typeof p?.id === 'string' && typeof p.name === 'string' && Number.isFinite(p.mm) && Number.isFinite(p.pct),
    );
  } catch {
    return [...BUILT_IN];
  }
}

export const savePresets = (list: readonly PullCompPreset[]) => writeStored(PULL_COMP_KEY, JSON.stringify(list));

/** The presets with a new one of the current values; null for a blank name. */
export function withPreset(list: readonly PullCompPreset[], name: string, mm: number, pct: number, id: string): PullCompPreset[] | null {
  const trimmed = name.trim().slice(0, PRESET_NAME_MAX);
  return trimmed === '' ? null : [...list, { id, name: trimmed, mm, pct }];
}

/** A fill-angle line's angle as listed: atan2(-dy, dx) folded into 0..180 whole degrees. */
export function lineAngle(line: { start: { x: number; y: number }; end: { x: number; y: number } }): number {
  return dialAngle({ x: line.end.x - line.start.x, y: line.end.y - line.start.y });
}

/** The factor that takes `current` to `wanted`, and the one for the other side with the aspect locked. */
export function transformScale(current: { w: number; h: number }, axis: 'w' | 'h', wanted: number, aspectLocked: boolean): { sx: number; sy: number } | null {
  const from = current[axis];
  if (!(from > 0) || !(wanted > 0) || Math.abs(wanted - from) < 0.005) return null;
  const f = wanted / from;
  if (aspectLocked) return { sx: f, sy: f };
  return axis === 'w' ? { sx: f, sy: 1 } : { sx: 1, sy: f };
}
