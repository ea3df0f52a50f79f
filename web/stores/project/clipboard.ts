// The object clipboard, shared by all project tabs: what copying takes from a
// project (deep copies of the objects, the palette entries they use, their
// symmetry and text records) and how pasting merges it into another project.
//
//   const record = copyRecord(project, selection);
//   const pasted = pasteRecord(otherProject, record);   // { project, selection } or null
import { colorIdentityKey } from '../../document/colors';
import { cloneObjects, relinkCopies, symmetrySnapshot, textCopiesOf } from '../../document/edits/copies';
import type { DesignObject, PaletteEntry, Project } from '../../document/model';
import { deepCopy } from '../../document/projectRecords';
import type { ClipboardRecord } from './projectState';
import { randomUuid } from '../../platform/uuid';

/** The palette ids an object is stitched with: its colour, or a stitch-font object's thread colours. */
const colorsOf = (o: DesignObject): readonly string[] => (o.stitchSource ? o.stitchSource.threadIds : [o.colorId]);

export function copyRecord(project: Project, selection: readonly string[]): ClipboardRecord | null {
  const selected = new Set(selection);
  const objects = project.objects.filter((o) => selected.has(o.id));
  if (objects.length === 0) return null;
  const textCopies = textCopiesOf(project, objects);
  const used = new Set(objects.flatMap(colorsOf));
  for (const t of Object.values(textCopies)) {
    const colorId = (t.generator as { colorId?: unknown }).colorId;
    if (typeof colorId === 'string') used.add(colorId);
  }
  return {
    objects: deepCopy(objects),
    colors: deepCopy(project.palette.filter((e) => used.has(e.id))),
    symmetryData: symmetrySnapshot(project),
    ...(Object.keys(textCopies).length > 0 && { textCopies }),
  };
}

/**
 * The clipboard's colours merged into the palette (same id and identity:
 * kept; same identity: mapped onto that entry; else added under a new id),
 * then copies of the objects with new ids appended and relinked.
 */
export function pasteRecord(project: Project, record: ClipboardRecord | null): { project: Project; selection: string[] } | null {
  if (!record || record.objects.length === 0) return null;
  const palette: PaletteEntry[] = [...project.palette];
  const colors = new Map<string, string>();
  for (const c of record.colors) {
    const key = colorIdentityKey(c);
    if (palette.some((e) => e.id === c.id && colorIdentityKey(e) === key)) continue;
    const same = palette.find((e) => colorIdentityKey(e) === key);
    if (same) {
      colors.set(c.id, same.id);
      continue;
    }
    const { locked: _l, ...entry } = deepCopy(c);
    const added = { ...entry, id: randomUuid() };
    palette.push(added);
    colors.set(c.id, added.id);
  }
  const { copies } = cloneObjects(record.objects, colors);
  const withCopies: Project = {
    ...project,
    palette: palette.length === project.palette.length ? project.palette : palette,
    objects: [...project.objects, ...copies],
  };
  const next = relinkCopies(withCopies, record.objects, copies, { textCopies: record.textCopies ?? {}, colors, symmetryData: record.symmetryData });
  return { project: next, selection: copies.map((c) => c.id) };
}
