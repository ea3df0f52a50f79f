#!/usr/bin/env node
// Takes the manual's screenshots anew from the built application: every
// scene of manual-scenes.mjs in each interface language (all five, or those
// named), written to web/manual/img/<language>/ and compressed with pngquant.
//   node tests/e2e/manual-shots.mjs [de en …]
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { repo } from './harness.mjs';
import { launchForShots, shootScenes } from './manual-scenes.mjs';

const LANGUAGES = ['de', 'en', 'es', 'fr', 'pl'];
const chosen = process.argv.slice(2);
for (const language of chosen.length ? chosen : LANGUAGES) {
  if (!LANGUAGES.includes(language)) throw new Error(`no interface language "${language}"`);
  const app = await launchForShots(language);
  try {
    const written = await shootScenes(app.session, join(repo, 'web/manual/img', language));
    // 256 colours keep the interface's flat areas and text sharp at a fraction of the size.
    execFileSync('pngquant', ['--force', '--ext', '.png', '--skip-if-larger', '--strip', '--speed', '1', '--quality', '70-95', ...written]);
    console.log(`manual-shots: ${written.length} screenshots in ${language}`);
  } finally {
    await app.close();
  }
}
