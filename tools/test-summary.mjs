// Adds up the JUnit reports of every suite and prints the one closing line:
//   tests: N passed, N failed
// Arguments: the report folder, then the names of suites that failed to run.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, ...failedSuites] = process.argv.slice(2);
let passed = 0;
let failed = 0;
for (const file of readdirSync(folder).filter((f) => f.endsWith('.xml'))) {
  const xml = readFileSync(join(folder, file), 'utf8');
  for (const match of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = match[2] ?? '';
    if (/<(failure|error)\b/.test(body)) failed++;
    else if (!/<skipped\b/.test(body)) passed++;
  }
}
// A suite that failed without reporting a failing case still fails the run.
const unreported = failedSuites.length > 0 && failed === 0 ? failedSuites.length : 0;
if (failedSuites.length) console.log(`failed suites: ${failedSuites.join(', ')}`);
console.log(`tests: ${passed} passed, ${failed + unreported} failed`);
process.exit(failed + unreported > 0 || failedSuites.length > 0 ? 1 : 0);
