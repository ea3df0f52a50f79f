// The worksheet benchmark in the real application under Xvfb: the page's own
// painter (bundled from web/formats/worksheet/worksheetPaint.ts and run in the
// webview) paints and writes a 3-page and a 512-page worksheet; the time of
// each and the web process's peak memory are printed, and the 3-page sheet is
// also saved from its dialog, click to file on disk.
//   node tests/e2e/worksheet-bench.mjs
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { isolatedEnvironment, launch, repo, startPortal, until } from './harness.mjs';

const webRequire = createRequire(join(repo, 'web/package.json'));
const { build } = await import(pathToFileURL(webRequire.resolve('vite')).href);
const output = await build({
  configFile: false,
  root: join(repo, 'web'),
  logLevel: 'warn',
  build: {
    write: false,
    minify: false,
    target: 'es2022',
    lib: { entry: join(repo, 'web/formats/worksheet/worksheetPaint.ts'), formats: ['iife'], name: '__worksheet', fileName: 'worksheet' },
  },
});
const painter = [output].flat()[0].output[0].code;

/** Worksheet data with `colors` colour rows (about 56 rows fill a page). */
const sheetOf = (colors) => ({
  designName: 'Bench',
  hoopName: '200 × 200 mm',
  hoopWidthMm: 200,
  hoopHeightMm: 200,
  widthMm: 180,
  heightMm: 170,
  oversize: false,
  stitchCount: 100000,
  jumpCount: 40,
  trimCount: 30,
  colorChanges: colors - 1,
  estMinutes: 95,
  threadMm: 420000,
  colorCount: colors,
  colors: Array.from({ length: colors }, (_, i) => ({
    order: i + 1,
    colorId: `c${i}`,
    hex: `#${((i * 2654435761) % 0xffffff).toString(16).padStart(6, '0')}`,
    name: `Thread ${i + 1}`,
    stitches: 1000 + i,
    threadMm: 4200,
    stops: i % 3,
  })),
  stopList: [],
  patches: [],
});
const picture = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect x="1" y="1" width="8" height="8" fill="#c2185b"/></svg>';

/** The peak resident memory of the application's web process, in MiB. */
function webProcessPeakMib(home) {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) continue;
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').includes(`HOME=${home}\0`)) continue;
      return Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
    } catch {
      // A process that ended meanwhile.
    }
  }
  return NaN;
}

const isolated = isolatedEnvironment();
const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
const portal = await startPortal(isolated.home, env);
const session = await launch({ env, termsAccepted: true });
try {
  await until('the canvas', () => session.page(() => !!globalThis.tessalineCanvas), 40000);
  await session.script(`${painter}; window.__worksheet = __worksheet; arguments[arguments.length - 1]();`);
  // The first 3-page run pays for the fresh web process's first large canvas; the second is the warm figure.
  // About 29 colour rows fill a page: 14,840 rows make 512 pages.
  for (const [colors, target] of [
    [120, 'target < 1500 ms, cold'],
    [120, 'target < 1500 ms'],
    [14840, 'no target; memory reported'],
  ]) {
    // The page works on its own and keeps the answer; a long run outlasts one webdriver request.
    await session.page(
      (sheet, svg) => {
        window.__worksheetRun = null;
        const start = performance.now();
        window.__worksheet.paintWorksheetPdf({ data: sheet, dateStr: '16.12.2026', previewSvg: svg }).then(
          (pdf) => {
            const pages = (new TextDecoder('latin1').decode(pdf.subarray(0, 16000)).match(/\/Count (\d+)/) ?? [])[1];
            window.__worksheetRun = { ms: Math.round(performance.now() - start), pages: Number(pages), mib: pdf.length / 2 ** 20 };
          },
          (error) => (window.__worksheetRun = { error: String(error) }),
        );
      },
      sheetOf(colors),
      picture,
    );
    await until(`the ${colors}-colour worksheet`, () => session.page(() => window.__worksheetRun !== null), 1_800_000);
    const result = await session.page(() => window.__worksheetRun);
    if (result.error) throw new Error(result.error);
    console.log(
      `worksheet of ${result.pages} pages painted and written: ${result.ms} ms, ${result.mib.toFixed(1)} MiB PDF (${target}); web process peak ${webProcessPeakMib(isolated.home).toFixed(0)} MiB`,
    );
  }

  // The dialog's save, click to file on disk (a real design, its plan computed first).
  const square = (x, y, s) => ({
    subpaths: [
      {
        closed: true,
        anchors: [
          [x, y],
          [x + s, y],
          [x + s, y + s],
          [x, y + s],
        ].map(([px, py]) => ({ p: { x: px, y: py }, hIn: null, hOut: null, smooth: false })),
      },
    ],
  });
  const palette = Array.from({ length: 120 }, (_, i) => ({
    id: `c${i}`,
    hex: `#${((i * 2654435761) % 0xffffff).toString(16).padStart(6, '0')}`,
    name: `Thread ${i + 1}`,
    locked: false,
  }));
  const objects = palette.map((c, i) => ({
    id: `o${i}`,
    name: `o${i}`,
    colorId: c.id,
    visible: true,
    locked: false,
    params: { mode: 'running', stitchLenMm: 2.5, bean: false },
    path: square(-90 + (i % 12) * 15, -90 + Math.floor(i / 12) * 18, 10),
  }));
  await session.page((p) => tessalineCanvas.load(p), {
    designName: 'Bench',
    image: null,
    palette,
    hoop: { name: 'Bench', widthMm: 200, heightMm: 200 },
    objects,
  });
  await session.page(() => {
    document.querySelector('[data-testid="menu-export"]').click();
    return new Promise((r) => setTimeout(() => r(document.querySelector('.toolbar-menu-popup [data-key="worksheet"]').click()), 50));
  });
  await until('the sheet', () => session.page(() => !!document.querySelector('[data-testid="worksheet-sheet"]')), 120000);
  const file = join(isolated.home, 'Bench – Worksheet.pdf');
  portal.answer([file]);
  const t0 = Date.now();
  await session.page(() => document.querySelector('.modal-footer .btn.primary').click());
  await until('the PDF', () => existsSync(file), 60000);
  console.log(`worksheet save, click to PDF on disk (3 pages, with the save dialog's round trip): ${Date.now() - t0} ms`);
} finally {
  await session.close().catch(() => {});
  await portal.stop();
  isolated.remove();
}
