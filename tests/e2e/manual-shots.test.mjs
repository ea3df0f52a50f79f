// The manual's screenshot scenes still run in the German interface: each
// ends on its panel and gives a picture of it, and every screenshot a
// chapter shows has its scene (make manual-shots takes them all for the manual).
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { repo } from './harness.mjs';
import { launchForShots, SCENES, shootScenes } from './manual-scenes.mjs';

// All scenes take several minutes on two cores; the test runs one scene of
// each way a scene reaches its state and of each part of the window it crops
// to: the whole window, a toolbar menu, a sidebar panel scrolled to a section,
// a stitch type set in the panel, a dialog opened by kind, the image dialog
// given a photo, the text dialog typed into, the canvas with in-the-hoop
// lines, the enlarged preview, the context menu, the film stage and the
// stitch-file tab. A scene that breaks fails here; the others share their steps.
const SAMPLE = [
  'oberflaeche-fenster',
  'werkzeugleiste-datei',
  'eigenschaften-position',
  'stichart-satin',
  'applikation-schritte',
  'dialog-rahmen',
  'dialog-bild',
  'text-eingabe',
  'ith-naht',
  'vorschau-gross',
  'kontextmenue',
  'stickfilm-buehne',
  'stichdatei-bloecke',
];

let app;
before(async () => {
  app = await launchForShots('de');
});
after(async () => app?.close());

/** The PNG's width and height, from its header. */
const size = (png) => ({ width: png.readUInt32BE(16), height: png.readUInt32BE(20) });

test('the sample of German scenes gives pictures of their panels, and every screenshot of the manual has its scene', async () => {
  const sample = SCENES.filter((s) => SAMPLE.includes(s.name));
  assert.equal(sample.length, SAMPLE.length, 'every sampled scene exists');
  const written = await shootScenes(app.session, join(repo, 'build/manual-shots/de'), sample);
  assert.equal(written.length, sample.length);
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
