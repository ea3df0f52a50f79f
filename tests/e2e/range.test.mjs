// Project files with points at and beyond the engine's range, opened from
// the command line as the file manager opens them. Issue 40: the fuzz
// finding's path (an anchor at x = 1.1e37) reached the engine's grid
// conversion. Now the window refuses such a file with the reader's error
// and stays up, the native engine refuses it alike, and a design drawn up
// to the range's edge opens and compiles in both.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo, screenshot, until } from './harness.mjs';

const cli = join(repo, 'build/native/engine/cli/tessaline-cli');
const EDGE = 1048575;

// The finding's path as it came, its number written out as the fuzzer wrote it.
const findingPath =
  '{"subpaths": [{"closed": true, "anchors": [{"p": {"x": 0, "y": 0}, "hIn": null, "hOut": null}, ' +
  '{"p": {"x": 10999999999999999999999999999999999990, "y": 0}, "hIn": null, "hOut": null}, ' +
  '{"p": {"x": 871, "y": 60}, "hIn": null, "hOut": null}, {"p": {"x": 0, "y": 60}, "hIn": null, "hOut": null}]}]}';
const fill = { mode: 'fill', pattern: 'standard', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, underlay: 'none', pullCompMm: 0 };
const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
/** A 10 mm square whose far corner is (far, far). */
const farSquare = (far) => ({
  subpaths: [{ closed: true, anchors: [corner(EDGE - 10, EDGE - 10), corner(far, EDGE - 10), corner(far, far), corner(EDGE - 10, far)] }],
});
const documentText = (name, path) =>
  JSON.stringify({
    kind: 'tessaline-project',
    version: 1,
    project: {
      designName: name,
      palette: [{ id: 'rose', hex: '#c2185b', name: 'Rose', locked: false }],
      hoop: { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 },
      objects: [{ id: 'far', name: 'Far petal', colorId: 'rose', visible: true, locked: false, params: fill, path: '@PATH@' }],
    },
  }).replace('"@PATH@"', typeof path === 'string' ? path : JSON.stringify(path));

let isolated, session;
const page = (body, ...args) => session.page(body, ...args);
const toastText = () => page(() => document.querySelector('[data-testid="toast"] span')?.textContent?.trim() ?? null);
const tabNames = () => page(() => [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent.trim()));
const stitchCount = () =>
  page(() => {
    const terms = [...document.querySelectorAll('[data-testid="preview-panel"] .stats dt')];
    return Number(terms[0]?.nextElementSibling?.textContent ?? 0);
  });
const native = (file) => spawnSync(cli, ['compile', file], { encoding: 'utf8' });

before(() => {
  isolated = isolatedEnvironment();
});

after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

test("a project with a point beyond the engine's range is refused with the reader's error; the window stays up", async () => {
  const finding = join(isolated.home, 'Finding.kiv');
  writeFileSync(finding, documentText('Finding', findingPath));
  const beyond = join(isolated.home, 'Beyond.kiv');
  // 1048575.0000000002 reads as the double just above the edge.
  writeFileSync(beyond, documentText('Beyond', farSquare('@FAR@')).replaceAll('"@FAR@"', '1048575.0000000002'));
  const edge = join(isolated.home, 'Edge.kiv');
  writeFileSync(edge, documentText('Edge', farSquare(EDGE)));

  // The native engine: refused with the model's detail, the edge design compiles.
  for (const file of [finding, beyond]) {
    const r = native(file);
    assert.equal(r.status, 1, file);
    assert.match(r.stderr, /the project is invalid: object far: path: subpath 0 anchor 1 has no point within \+-1048575 mm/);
  }
  const compiled = native(edge);
  assert.equal(compiled.status, 0, compiled.stderr);
  assert.match(compiled.stdout, /"stitchCount": [1-9]/);

  // The window: the finding's file is refused at opening, by the reader's own error.
  session = await launch({ env: isolated.env, args: [finding], termsAccepted: true });
  // The toast shows for 4.5 s from the start-up's opening: its picture is taken as soon as it is seen.
  const refused = await until(
    'the refusal',
    async () => {
      const text = await toastText();
      if (text) await screenshot(session, 'range-refused');
      return text;
    },
    40000,
  );
  assert.equal(refused, 'The project could not be opened: point beyond ±1048575 mm in object 1');
  assert.ok(!(await tabNames()).some((name) => name.includes('Finding')));
  await session.close();

  // It stays up: the edge design opens from the command line and its preview compiles.
  session = await launch({ env: isolated.env, args: [edge], termsAccepted: true });
  await until('the edge design', async () => (await tabNames()).some((name) => name.includes('Edge')), 40000);
  await session.client.elementClick(await session.element('[data-testid="rail-preview"]'));
  await until('the compiled edge design', async () => (await stitchCount()) > 0, 60000);
  await screenshot(session, 'range-edge');
});
