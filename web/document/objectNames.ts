// Numbered default names for new objects ("Color 3", "Muster 11").

/**
 * One more than the largest n among names of the form "<prefix> <n>";
 * 1 when there is none. Other names with the prefix ("Muster x") are ignored.
 */
export function nextNumber(names: Iterable<string>, prefix: string): number {
  const numbered = new RegExp(`^${prefix.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} (\\d+)$`);
  let largest = 0;
  for (const name of names) {
    const match = numbered.exec(name);
    if (match) largest = Math.max(largest, Number(match[1]));
  }
  return largest + 1;
}
