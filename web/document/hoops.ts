// Hoop rules shared by the hoop dialog and the settings' hoop list: how a
// hoop's name is shown, when two hoops are the same, and how a typed hoop
// is named and sized.
//
//   hoopDisplayName('bernette S (100 × 100 mm)');   // '100 × 100 mm (bernette S)'
//   typedHoop('Quilt', 200.4, 199.6);                // Quilt (200 × 200 mm), 200 by 200
import type { Hoop } from './model';

/** A name ending in a part in parentheses shows that part first: "100 × 100 mm (bernette S)". */
export function hoopDisplayName(name: string): string {
  const m = /^(.*?)\s*\(([^()]*)\)\s*$/.exec(name);
  if (!m || m[1] === '') return name;
  return `${m[2]} (${m[1]})`;
}

export const sameHoop = (a: Hoop, b: Hoop) => a.name === b.name && a.widthMm === b.widthMm && a.heightMm === b.heightMm;

/** A hoop added by name and size: whole millimetres, named "<name> (W × H mm)"; null for sizes of 0 or less. */
export function typedHoop(name: string, widthMm: number, heightMm: number): Hoop | null {
  const w = Math.round(widthMm);
  const h = Math.round(heightMm);
  if (!(w > 0 && h > 0)) return null;
  const size = `${w} × ${h} mm`;
  const label = name.trim();
  return { name: label ? `${label} (${size})` : size, widthMm: w, heightMm: h };
}

/** The list without row `index`; removing the default hoop makes the new first hoop the default. */
export function withoutHoop(hoops: readonly Hoop[], index: number, defaultHoop: Hoop): { hoops: Hoop[]; defaultHoop: Hoop } {
  const rest = hoops.filter((_, i) => i !== index);
  const removed = hoops[index];
  const wasDefault = removed !== undefined && sameHoop(removed, defaultHoop);
  return { hoops: rest, defaultHoop: wasDefault && rest[0] ? { ...rest[0] } : defaultHoop };
}
