// @vitest-environment happy-dom
// Lettering to stitches in WebAssembly: a 13-letter name at 20 mm in DejaVu
// Sans, in fill and in satin, and in the starter stitch font, from the text
// to the compiled plan (target: under 100 ms each). Parsing the font and
// reading the starter backup are measured apart: they happen once per run.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { bench, describe } from 'vitest';
import type { DesignObject, Project } from '../document/model';
import { useModelEngine } from '../document/params';
import { layoutStitchText } from '../document/text/textLayout';
import { instantiateEngine } from '../engine/engine';
import { installFontEngine } from '../engine/fonts';
import { installGeometryEngine } from '../engine/geometry';
import { compileProject } from '../engine/stitchJobs';
import { settingsSnapshot } from '../stores/settings/settingsStore';
import { parseFontFile } from './fontFront';
import { generateOutlineText } from './outlineText';
import { backupFonts } from './starterFonts';
import { checkedFont } from './stitchFontLibrary';

const engine = await instantiateEngine(new WebAssembly.Module(readFileSync(resolve(process.cwd(), '../build/wasm/engine/wasm/tessaline-engine.wasm'))));
useModelEngine(engine);
installGeometryEngine(engine);
installFontEngine(engine);

const NAME = 'Christophorus';
const dejavuBytes = new Uint8Array(readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'));
const starterZip = new Uint8Array(readFileSync(resolve(process.cwd(), '../engine/fonts/starter/Tessaline-Block-fonts.zip')));
const dejavu = parseFontFile(dejavuBytes, 'DejaVuSans.ttf').font;
const starter = (await backupFonts(starterZip)).find((f) => f.nominalHeightMm === 10)!;
const snap = settingsSnapshot();

const project = (objects: DesignObject[]): Project =>
  ({
    designName: 'Bench',
    objects,
    palette: [{ id: 'c', hex: '#1565c0', name: 'Blue' }],
    hoop: { name: 'h', widthMm: 400, heightMm: 200 },
    image: null,
  }) as unknown as Project;

function outlineToPlan(stitchMode: 'fill' | 'satin-centerline') {
  const textGen = {
    kind: 'text',
    text: NAME,
    fontName: 'DejaVu Sans',
    heightMm: 20,
    letterSpacingMm: 0,
    stitchMode,
    colorId: 'c',
    origin: { x: 0, y: 0 },
    rotationDeg: 0,
  } as const;
  engine.clearRunCaches();
  return compileProject(engine, project(generateOutlineText(dejavu, 'g', textGen, [], null, false)!), { tieStitches: true }, snap);
}

function stitchFontToPlan() {
  const textGen = { kind: 'stitch-text', text: NAME, font: starter, colorId: 'c', letterSpacingMm: 0, rotationDeg: 0, origin: { x: 0, y: 0 } } as const;
  engine.clearRunCaches();
  return compileProject(engine, project(layoutStitchText('g', textGen, [], null)), { tieStitches: true }, snap);
}

describe('lettering to a compiled plan (WebAssembly)', () => {
  bench(`"${NAME}" 20 mm DejaVu Sans, fill`, () => void outlineToPlan('fill'), { iterations: 10 });
  bench(`"${NAME}" 20 mm DejaVu Sans, satin`, () => void outlineToPlan('satin-centerline'), { iterations: 10 });
  bench(`"${NAME}" starter stitch font 10 mm`, () => void stitchFontToPlan(), { iterations: 10 });
});

describe('once per run', () => {
  bench('parse DejaVu Sans', () => void parseFontFile(dejavuBytes, 'DejaVuSans.ttf'), { iterations: 5 });
  bench(
    'read the starter backup and check its three fonts',
    async () => {
      for (const font of await backupFonts(starterZip)) checkedFont(font, false);
    },
    { iterations: 3 },
  );
});
