// Palette templates: named colour lists the user keeps in browser storage,
// shared by every project and window. Loading is all or nothing: a stored
// list that breaks any rule loads as empty. Before such an unreadable list is
// saved over, its text is kept once under a key of its own, so the user's
// templates are never silently lost.
//
//   const templates = loadTemplates();
//   saveTemplate({ id, name: 'Autumn', colors }, undefined);   // a new one
//   saveTemplate(edited, original);                             // only if unchanged meanwhile
import type { PaletteEntry } from '../../document/model';
import { readStored, writeStored } from '../../platform/storage';

export const TEMPLATES_KEY = 'tessaline.palette-templates.v1';
export const UNREAD_TEMPLATES_KEY = 'tessaline.palette-templates.v1.unread';
export const TEMPLATES_CHANGED_EVENT = 'tessaline:palette-templates-changed';
export const MAX_TEMPLATES = 210;
export const MAX_TEMPLATE_NAME = 100;
export const MAX_TEMPLATE_COLORS = 2000;

export type TemplateColor = Omit<PaletteEntry, 'locked'>;

export interface PaletteTemplate {
  readonly id: string;
  readonly name: string;
  readonly colors: readonly TemplateColor[];
}

const BUILTIN_IDS = new Set(
  ['nature', 'sea', 'pastel', 'autumn', 'sunset', 'northernLights', 'blossom', 'mediterranean', 'confetti', 'graphite'].map((n) => `builtin-palette:${n}`),
);

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === 'string';
const HEX = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i;

function readColor(v: unknown): TemplateColor | null {
  if (!isRecord(v) || !isText(v.id) || v.id === '' || !isText(v.hex) || !HEX.test(v.hex) || !isText(v.name)) return null;
  const color: { -readonly [K in keyof TemplateColor]: TemplateColor[K] } = { id: v.id, hex: v.hex, name: v.name };
  if (v.thread !== undefined) {
    const t = v.thread;
    if (!isRecord(t) || !isText(t.manufacturer) || !isText(t.series) || !isText(t.code)) return null;
    color.thread = { manufacturer: t.manufacturer, series: t.series, code: t.code };
  }
  if (v.catalogRef !== undefined) {
    const r = v.catalogRef;
    if (!isRecord(r) || !isText(r.catalogId) || !isText(r.entryId) || !isText(r.revision)) return null;
    color.catalogRef = { catalogId: r.catalogId, entryId: r.entryId, revision: r.revision };
  }
  return color;
}

/** Why a template breaks the rules, or null when it keeps them. */
export function templateProblem(t: PaletteTemplate): string | null {
  if (t.id === '') return 'id';
  if (t.name.trim() === '' || t.name.length > MAX_TEMPLATE_NAME) return 'name';
  if (t.colors.length > MAX_TEMPLATE_COLORS) return 'colors';
  return null;
}

/** The templates of a stored text, or null when the text breaks any rule. */
export function parseTemplates(text: string): PaletteTemplate[] | null {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(data) || data.version !== 1 || !Array.isArray(data.templates) || data.templates.length > MAX_TEMPLATES) return null;
  const out: PaletteTemplate[] = [];
  const ids = new Set<string>();
  for (const raw of data.templates) {
    if (!isRecord(raw) || !isText(raw.id) || !isText(raw.name) || !Array.isArray(raw.colors) || ids.has(raw.id)) return null;
    const colors = raw.colors.map(readColor);
    if (colors.some((c) => c === null)) return null;
    const template = { id: raw.id, name: raw.name, colors: colors as TemplateColor[] };
    if (templateProblem(template)) return null;
    ids.add(raw.id);
    if (!BUILTIN_IDS.has(raw.id)) out.push(template);
  }
  return out;
}

/** The stored templates; empty when none are stored or the stored list cannot be read. */
export function loadTemplates(): PaletteTemplate[] {
  const text = readStored(TEMPLATES_KEY);
  return text === null ? [] : (parseTemplates(text) ?? []);
}

/** Stores the list (built-in ids left out) and tells every listener; answers whether storage took it. */
export function saveTemplates(list: readonly PaletteTemplate[]): boolean {
  const before = readStored(TEMPLATES_KEY);
  if (before !== null && parseTemplates(before) === null && readStored(UNREAD_TEMPLATES_KEY) === null) {
    if (!writeStored(UNREAD_TEMPLATES_KEY, before)) return false;
  }
  const templates = list.filter((t) => !BUILTIN_IDS.has(t.id)).map(({ id, name, colors }) => ({ id, name, colors: colors.map(stripLocked) }));
  if (!writeStored(TEMPLATES_KEY, JSON.stringify({ version: 1, templates }))) return false;
  globalThis.dispatchEvent?.(new Event(TEMPLATES_CHANGED_EVENT));
  return true;
}

function stripLocked(color: TemplateColor & { locked?: unknown }): TemplateColor {
  const { locked: _locked, ...rest } = color;
  return rest;
}

const same = (a: PaletteTemplate, b: PaletteTemplate) => JSON.stringify(a) === JSON.stringify(b);

/**
 * Stores one template. With `expected`, the stored template of that id must
 * still equal it; without, the id must be new. Either failure throws
 * "palette template changed"; a template breaking the rules or a full list
 * throws "invalid palette template"; storage refusing throws "palette template not saved".
 */
export function saveTemplate(template: PaletteTemplate, expected?: PaletteTemplate): void {
  if (templateProblem(template) || BUILTIN_IDS.has(template.id)) throw new Error('invalid palette template');
  const list = loadTemplates();
  const at = list.findIndex((t) => t.id === (expected?.id ?? template.id));
  if (expected ? at < 0 || !same(list[at]!, expected) : at >= 0) throw new Error('palette template changed');
  if (expected) list[at] = template;
  else if (list.length >= MAX_TEMPLATES) throw new Error('invalid palette template');
  else list.push(template);
  if (!saveTemplates(list)) throw new Error('palette template not saved');
}

/** Calls `listener` whenever the templates change, in this window or another. */
export function onTemplatesChanged(listener: () => void): () => void {
  const onStorage = (e: StorageEvent) => {
    if (e.key === TEMPLATES_KEY || e.key === null) listener();
  };
  window.addEventListener(TEMPLATES_CHANGED_EVENT, listener);
  window.addEventListener('storage', onStorage);
  return () => {
    window.removeEventListener(TEMPLATES_CHANGED_EVENT, listener);
    window.removeEventListener('storage', onStorage);
  };
}
