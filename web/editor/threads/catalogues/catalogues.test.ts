// The shipped thread catalogues are the exact bytes their README records.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const file = (name: string) => readFileSync(new URL(`./${name}`, import.meta.url));
const readme = file('README.md').toString('utf8');

describe('thread catalogues', () => {
  it.each(['isacord-40', 'sulky-40'])('%s matches its recorded digest and form', (name) => {
    const bytes = file(`${name}.json`);
    const recorded = new RegExp(`SHA-256 of \`${name}\\.json\`: \`([0-9a-f]{64})\``).exec(readme)?.[1];
    expect(createHash('sha256').update(bytes).digest('hex')).toBe(recorded);
    const entries = JSON.parse(bytes.toString('utf8')) as { code: string; hex: string; name: string }[];
    expect(JSON.stringify(entries)).toBe(bytes.toString('utf8'));
    expect(new Set(entries.map((e) => e.code)).size).toBe(entries.length);
    for (const e of entries) expect(e.hex).toMatch(/^#[0-9a-f]{6}$/);
  });
});
