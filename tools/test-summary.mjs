// Adds up the JUnit reports of every suite and prints the one closing line:
//   tests: N passed, N failed
// before it, each failing case with the first line of its failure, so the end
// of a run's output says what failed and why.
// Arguments: the report folder, then the names of suites that failed to run.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, ...failedSuites] = process.argv.slice(2);
let passed = 0;
let failed = 0;
const failures = [];
const unescape = (text) =>
  text.replace(/&(quot|apos|lt|gt|amp|#(\d+)|#x([0-9a-f]+));/gi, (_, name, dec, hex) =>
    dec
      ? String.fromCodePoint(Number(dec))
      : hex
        ? String.fromCodePoint(parseInt(hex, 16))
        : { quot: '"', apos: "'", lt: '<', gt: '>', amp: '&' }[name.toLowerCase()],
  );
const attribute = (tag, name) => unescape(tag.match(new RegExp(`\\b${name}="([^"]*)"`))?.[1] ?? '');
for (const file of readdirSync(folder).filter((f) => f.endsWith('.xml'))) {
  const xml = readFileSync(join(folder, file), 'utf8');
  for (const match of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = match[2] ?? '';
    const failure = body.match(/<(?:failure|error)\b[^>]*>?/);
    if (failure) {
      failed++;
      const firstLine = (attribute(failure[0], 'message') || 'no message').split('\n').find((l) => l.trim()) ?? '';
      failures.push(`${attribute(match[0], 'name')}: ${firstLine.trim().slice(0, 240)}`);
    } else if (!/<skipped\b/.test(body)) passed++;
  }
}
// A suite that failed without reporting a failing case still fails the run.
const unreported = failedSuites.length > 0 && failed === 0 ? failedSuites.length : 0;
const SHOWN = 20;
for (const line of failures.slice(0, SHOWN)) console.log(`✖ ${line}`);
if (failures.length > SHOWN) console.log(`… and ${failures.length - SHOWN} more failing cases`);
if (failedSuites.length) console.log(`failed suites: ${failedSuites.join(', ')}`);
console.log(`tests: ${passed} passed, ${failed + unreported} failed`);
process.exit(failed + unreported > 0 || failedSuites.length > 0 ? 1 : 0);
