// The outline-font front on damaged font files: mutants of the fixtures
// (bytes overwritten, runs copied over others, the file cut short) either
// are refused by parseFontFile or give a font that lettering can lay out,
// and every one is answered at once. WOFF files are left out: a damaged
// compressed table can stall the parser's inflate for good, which is why
// the font worker answers first and a font it cannot answer within its time
// is refused before the page parses it (fontWorkerClient.ts).
import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { parseFontFile } from './fontFront';
import { isComplexFont, layoutOutlineText } from './outlineLayout';

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`./fixtures/${name}`, import.meta.url)));

// A small deterministic generator (xorshift32), so a failing mutant can be made again from its number.
function random(seed: number): () => number {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 2 ** 32;
  };
}

function mutant(original: Uint8Array, seed: number): Uint8Array {
  const next = random(seed);
  const at = (n: number) => Math.floor(next() * n);
  const bytes = original.slice();
  const edits = 1 + at(4);
  for (let i = 0; i < edits; i++) {
    const kind = at(4);
    if (kind === 0) bytes[at(bytes.length)] = at(256);
    else if (kind === 1) bytes[at(bytes.length)] = [0, 0xff, 0x7f, 0x80][at(4)]!;
    else if (kind === 2) bytes.copyWithin(at(bytes.length), at(bytes.length), at(bytes.length));
    else return bytes.slice(0, at(bytes.length));
  }
  return bytes;
}

describe('damaged font files', () => {
  it.each(['cff-cap.otf', 'glyf-h.ttf', 'glyf-vah.ttf'])('%s: 400 mutants are refused or laid out', (file) => {
    const original = fixture(file);
    // The parser reports each damaged glyph program it skips.
    vi.spyOn(console, 'log').mockImplementation(() => {});
    for (let seed = 1; seed <= 400; seed++) {
      const bytes = mutant(original, seed);
      const started = performance.now();
      let parsed;
      try {
        parsed = parseFontFile(bytes, file);
      } catch {
        continue;
      }
      const laidOut = () => {
        layoutOutlineText(parsed.font, 'AVH é', { heightMm: 10, letterSpacingMm: 0 });
        isComplexFont(parsed.font);
      };
      expect(laidOut, `mutant ${seed}`).not.toThrow();
      expect(performance.now() - started, `mutant ${seed}`).toBeLessThan(1000);
    }
  });
});
