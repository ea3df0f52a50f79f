// The manual's screenshot scenes still run in the German interface: each
// ends on its panel and gives a picture of it, and every screenshot a
// chapter shows has its scene (make manual-shots takes them for the manual).
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { repo } from './harness.mjs';
import { launchForShots, SCENES, shootScenes } from './manual-scenes.mjs';

let app;
before(async () => {
  app = await launchForShots('de');
});
after(async () => app?.close());

/** The PNG's width and height, from its header. */
const size = (png) => ({ width: png.readUInt32BE(16), height: png.readUInt32BE(20) });

test('every German scene gives a picture of its panel, and every screenshot of the manual has its scene', async () => {
  const written = await shootScenes(app.session, join(repo, 'build/manual-shots/de'));
  assert.equal(written.length, SCENES.length);
  for (const path of written) {
    const { width, height } = size(readFileSync(path));
    assert.ok(width >= 40 && height >= 40, `${path} is ${width} x ${height}`);
  }
  const content = join(repo, 'web/manual/content/de');
  const shown = new Set(
    readdirSync(content).flatMap((f) => [...readFileSync(join(content, f), 'utf8').matchAll(/^!\[[^\]]*\]\(img\/([\w.-]+)\.png\)$/gm)].map((m) => m[1])),
  );
  assert.deepEqual(
    [...shown].filter((name) => !SCENES.some((s) => s.name === name)),
    [],
    'screenshots without a scene',
  );
});
