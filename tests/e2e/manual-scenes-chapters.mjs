// The manual's screenshot scenes chapter by chapter, beyond the overview's:
// the window's parts, each stitch type's panel and look, in-the-hoop and
// appliqué, multi-hooping, the dialogs, lettering, the stitch-out film and
// the stitch-file tab. Each scene answers the selector to crop to; `h` is
// the scene helpers of manual-scenes.mjs, whose `fresh` loads the house
// design before each scene.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repo, until } from './harness.mjs';

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const closedPath = (points) => ({ subpaths: [{ closed: true, anchors: points.map(([x, y]) => corner(x, y)) }] });
const openPath = (points) => ({ subpaths: [{ closed: false, anchors: points.map(([x, y]) => corner(x, y)) }] });
/** A closed outline of `n` corners on an ellipse. */
const ellipse = (cx, cy, rx, ry, n = 48) =>
  closedPath(Array.from({ length: n }, (_, i) => [cx + rx * Math.cos((2 * Math.PI * i) / n), cy + ry * Math.sin((2 * Math.PI * i) / n)]));
const fill = { mode: 'fill', pattern: 'standard', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, underlay: 'none', pullCompMm: 0 };
const palette = [
  { id: 'rose', hex: '#c2185b', name: 'Rose', locked: false },
  { id: 'leaf', hex: '#2e7d32', name: 'Leaf', locked: false },
  { id: 'sky', hex: '#1565c0', name: 'Sky', locked: false },
];
const item = (id, name, colorId, path, params = fill, extra = {}) => ({ id, name, colorId, visible: true, locked: false, params, path, ...extra });
const design = (designName, objects, hoop = { name: '100 × 100 mm', widthMm: 100, heightMm: 100 }) => ({ designName, image: null, hoop, palette, objects });

/** One ellipse, as the first chapter draws it. */
const ellipseDesign = design('Ellipse', [item('oval', 'Ellipse', 'rose', ellipse(0, 0, 30, 20))]);
/** A flower: petals, a centre and a stem, with the stem as a line of running stitch. */
const flower = design('Blume', [
  ...[0, 72, 144, 216, 288].map((deg, i) => {
    const a = (deg * Math.PI) / 180;
    return item(`petal${i}`, `Blatt ${i + 1}`, 'rose', ellipse(16 * Math.cos(a), -10 + 16 * Math.sin(a), 11, 11, 32), { ...fill, angleDeg: deg });
  }),
  item('centre', 'Mitte', 'sky', ellipse(0, -10, 8, 8, 32), { ...fill, angleDeg: 0 }),
  item(
    'stem',
    'Stiel',
    'leaf',
    openPath([
      [0, 8],
      [-3, 22],
      [2, 36],
      [0, 44],
    ]),
    { mode: 'running', stitchLenMm: 2.5, style: 'bean' },
  ),
]);
/** The house at three times its size: wider and taller than the 100 mm hoop. */
const bigHouse = (house) => ({
  ...house,
  designName: 'Haus, groß',
  objects: house.objects.map((o) => ({
    ...o,
    path: { subpaths: o.path.subpaths.map((s) => ({ ...s, anchors: s.anchors.map((a) => corner(a.p.x * 2.6, a.p.y * 2.6)) })) },
  })),
});
/** A band for satin stitch, a leaf for appliqué, a patch for quilting: the shapes that suit each stitch type. */
const modeShapes = {
  satin: closedPath([
    [-35, -5],
    [35, -5],
    [35, 5],
    [-35, 5],
  ]),
  running: ellipse(0, 0, 32, 22),
  quilt: closedPath([
    [-35, -30],
    [35, -30],
    [35, 30],
    [-35, 30],
  ]),
  applique: ellipse(0, 0, 32, 26, 40),
  manual: closedPath([
    [-30, -20],
    [0, -32],
    [30, -20],
    [20, 25],
    [-20, 25],
  ]),
  none: ellipse(0, 0, 30, 20),
  fill: ellipse(0, 0, 32, 24),
  ith: closedPath([
    [-30, -22],
    [30, -22],
    [30, 22],
    [-30, 22],
  ]),
};

/** A stitch file of three colour blocks: a satin band, a zigzag and a ring. */
function stitchFile() {
  const block = (id, hex, points) => ({ id, color: { id: hex, hex, name: hex }, stitches: points });
  const band = [];
  for (let x = -30; x <= 30; x += 0.8) band.push({ x, y: band.length % 2 ? -20 : -12, cmd: 'stitch' });
  const zig = [{ x: -30, y: 0, cmd: 'jump' }];
  for (let i = 0; i <= 40; i++) zig.push({ x: -30 + i * 1.5, y: i % 2 ? 4 : -2, cmd: 'stitch' });
  const ring = [{ x: 18, y: 22, cmd: 'jump' }];
  for (let i = 0; i <= 180; i++) {
    const a = (i / 180) * 4 * Math.PI;
    const r = i % 2 ? 18 : 14;
    ring.push({ x: r * Math.cos(a), y: 22 + r * Math.sin(a) * 0.5, cmd: 'stitch' });
  }
  return {
    name: 'Bordüre',
    sourceFormat: 'dst',
    palette: [],
    blocks: [block('b1', '#c2185b', band), block('b2', '#2e7d32', zig), block('b3', '#1565c0', ring)],
  };
}

/** Loads `project` and selects `ids`. */
async function show(h, project, ids = []) {
  await h.page((p) => tessalineCanvas.load(p), project);
  await h.page((s) => tessalineCanvas.select(s), ids);
  await h.calculated();
}
/** Gives the selected objects the stitch type `mode` through the properties panel, as the user does. */
async function setMode(h, mode) {
  await h.panel('props');
  await until('the stitch type field', () => h.page((m) => !!document.querySelector(`[data-testid="mode-select"] option[value="${m}"]`), mode), 10000);
  await h.page((m) => {
    const select = document.querySelector('[data-testid="mode-select"]');
    select.value = m;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }, mode);
  await pause(400);
}
/** The in-the-hoop tag, selected, as the in-the-hoop scenes start. */
async function showTag(h) {
  await show(h, design('Anhänger', [item('tag', 'Anhänger', 'sky', modeShapes.ith)]), ['tag']);
  await setMode(h, 'ith');
}
/** The appliqué leaf, selected, as the appliqué scenes start. */
async function showLeaf(h) {
  await show(h, design('Applikation', [item('leaf', 'Blatt', 'leaf', modeShapes.applique)]), ['leaf']);
  await setMode(h, 'applique');
}
/** Scrolls the panel so that the section `id` (or the element `selector`) stands at its top. */
async function scrollTo(h, selector) {
  await until(`the part ${selector}`, () => h.present(selector), 10000);
  await h.page((s) => document.querySelector(s).scrollIntoView({ block: 'start' }), selector);
  await pause(300);
}
const section = (id) => `[data-section="${id}"]`;
async function dialog(h, kind, fields) {
  await h.page((k, f) => tessalineFrame.openDialog(k, f), kind, fields ?? {});
  await until(`the ${kind} dialog`, () => h.present('.modal'), 15000);
  await pause(600);
  return '.modal';
}
async function menu(h, name) {
  await h.click(`[data-testid="menu-${name}"]`);
  await until(`the ${name} menu`, () => h.present('.toolbar-menu-popup'));
  await pause(300);
  return '.toolbar-menu-popup';
}
/** Opens the text dialog with a name typed, once its letters are laid out (until then it cannot insert them). */
async function typeName(h) {
  await dialog(h, 'text');
  const input = await h.session.element('[data-testid="text-input"]');
  await h.session.client.elementClear(input);
  await h.session.client.elementSendKeys(input, 'Anna');
  await until('the letters laid out', () => h.page(() => !document.querySelector('[data-testid="text-apply"]').disabled), 20000);
  await pause(500);
}
/** Inserts the typed name into an empty design, without the notice that tells so. */
async function insertName(h) {
  await show(h, design('Text', []));
  await typeName(h);
  await h.click('[data-testid="text-apply"]');
  await until('the letters', () => h.page(() => tessalineCanvas.design().objects.length > 0), 20000);
  await h.page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));
}
/** The preview panel with its stitches drawn. */
async function preview(h) {
  await h.panel('preview');
  await until('the stitches of the preview', () => h.page(() => !!document.querySelector('.sidebar-body canvas')), 30000);
  await pause(1500);
}
/** Waits until the canvas shows every object's stitches. */
const settle = () => pause(1500);
/** Switches the settings' offer of the calculation pause switch on or off, as the user does on the settings' first page. */
async function toggleCalcPauseOffer(h) {
  await h.page(() => tessalineFrame.openDialog('settings'));
  await until('the settings', () => h.present('[data-testid="settings-show-calc-pause"]'));
  await h.click('[data-testid="settings-show-calc-pause"]');
  await h.key('\uE00C');
  await until('the settings closed', async () => !(await h.present('.modal')));
}
// Leaving the film panel for the properties ends the stage and keeps the sidebar open for the scenes after it.
const closeFilm = (h) => h.panel('props');

const panelScene = (name, panel, project, ids, selector) => ({
  name,
  async run(h) {
    if (project) await show(h, project(h), ids);
    else if (ids) await h.page((s) => tessalineCanvas.select(s), ids);
    await h.panel(panel);
    if (selector) await scrollTo(h, selector);
    await pause(500);
    return '.sidebar';
  },
});

/** Each stitch type: its panel with a shape that suits it, and its stitches on the canvas. */
const modeScenes = ['fill', 'satin', 'running', 'quilt', 'manual', 'none'].flatMap((mode) => {
  const prepare = async (h) => {
    await show(h, design(mode, [item('shape', mode, 'sky', modeShapes[mode])]), ['shape']);
    if (mode !== 'fill') await setMode(h, mode);
  };
  return [
    {
      name: `stichart-${mode}`,
      async run(h) {
        await prepare(h);
        return '.sidebar';
      },
    },
    ...(mode === 'none'
      ? []
      : [
          {
            name: `stichart-${mode}-stiche`,
            async run(h) {
              await prepare(h);
              await h.page(() => tessalineCanvas.select([]));
              await settle();
              return 'main.app-canvas';
            },
          },
        ]),
  ];
});

/** Fill patterns and underlays on the canvas. */
const patternScenes = [
  ['fuellmuster-ziegel', { ...fill, pattern: 'brick', spacingMm: 0.5 }],
  ['fuellmuster-welle', { ...fill, pattern: 'wave', spacingMm: 0.5 }],
].map(([name, params]) => ({
  name,
  async run(h) {
    await show(h, design('Muster', [item('shape', 'Fläche', 'leaf', modeShapes.fill, params)]));
    await settle();
    return 'main.app-canvas';
  },
}));

export const CHAPTER_SCENES = [
  // The window's parts.
  {
    name: 'statusleiste',
    async run(h) {
      await h.page(() => tessalineCanvas.select(['roof']));
      await pause(400);
      return 'footer.app-status';
    },
  },
  { name: 'seitenleiste-leiste', run: async () => '.sidebar-rail' },
  { name: 'werkzeugleiste-oben', run: async () => '[data-testid="toolbar"]' },
  {
    name: 'arbeitsflaeche',
    async run() {
      await settle();
      return 'main.app-canvas';
    },
  },
  {
    name: 'symbolhilfe',
    async run(h) {
      await h.panel('props');
      await h.click('[data-testid="icon-help-toggle"]');
      await pause(800);
      return '[data-testid="app-frame"]';
    },
    after: (h) => h.key('\uE00C'),
  },
  // The first design.
  {
    name: 'neues-projekt',
    async run(h) {
      await show(h, design('Neu', []));
      await h.panel('props');
      await pause(500);
      return '[data-testid="app-frame"]';
    },
  },
  {
    name: 'ellipse-gewaehlt',
    async run(h) {
      await show(h, ellipseDesign, ['oval']);
      await h.panel('props');
      await settle();
      return '[data-testid="app-frame"]';
    },
  },
  {
    name: 'rahmenwahl',
    async run(h) {
      await h.click('[data-testid="hoop-button"]');
      await until('the hoop choice', () => h.present('.modal, .toolbar-menu-popup'), 10000);
      await h.page(() => document.querySelector('.modal input[type="radio"][value="3"]')?.click());
      await pause(500);
      return h.page(() => (document.querySelector('.modal') ? '.modal' : '.toolbar-menu-popup'));
    },
  },
  {
    name: 'vorschau-blume',
    async run(h) {
      await show(h, flower);
      await preview(h);
      return '.sidebar';
    },
  },
  // Toolbar, menus and the dialogs they open.
  { name: 'dialog-ueber', run: (h) => dialog(h, 'about') },
  { name: 'dialog-uebergabe', run: (h) => dialog(h, 'handoff') },
  // The settings' pages: the general page with updates and the calculation switch, the hoops, the stitch defaults.
  ...[
    ['einstellungen-aktualisierung', 'general'],
    ['einstellungen-rahmen', 'hoops'],
    ['einstellungen-stiche', 'stitch'],
  ].map(([name, tab]) => ({
    name,
    async run(h) {
      await dialog(h, 'settings');
      await h.click(`.modal [data-tab="${tab}"]`);
      await pause(400);
      return '.modal';
    },
  })),
  {
    name: 'dialog-rahmen',
    async run(h) {
      await dialog(h, 'hoop');
      await h.page(() => document.querySelector('.modal input[type="radio"][value="1"]').click());
      await pause(400);
      return '.modal';
    },
  },
  {
    name: 'dialog-rahmen-eigen',
    async run(h) {
      await dialog(h, 'hoop');
      await h.page(() => {
        const radio = document.querySelector('.modal input[type="radio"][value="-1"]');
        radio.click();
      });
      await pause(400);
      return '.modal';
    },
  },
  { name: 'dialog-dateien', run: (h) => dialog(h, 'files') },
  {
    name: 'dialog-arbeitsblatt',
    async run(h) {
      await show(h, flower);
      return dialog(h, 'worksheet');
    },
  },
  {
    name: 'dialog-bild',
    async run(h) {
      const jpeg = readFileSync(join(repo, 'tests/data/import/colorful-cups.jpg')).toString('base64');
      await h.page(async (data) => {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const file = new File([bytes], 'colorful-cups.jpg', { type: 'image/jpeg' });
        tessalineFrame.openDialog('image', { file, target: 'project' });
      }, jpeg);
      await until('the image dialog', () => h.present('.modal'), 15000);
      await pause(4000);
      return '.modal';
    },
  },
  {
    name: 'menu-export-umspannen',
    async run(h) {
      await show(h, bigHouse(await h.page(() => tessalineCanvas.project())));
      await pause(800);
      return menu(h, 'export');
    },
  },
  // The tools.
  {
    name: 'werkzeug-auswahl',
    async run(h) {
      await h.page(() => tessalineCanvas.select(['roof']));
      await settle();
      return 'main.app-canvas';
    },
  },
  {
    name: 'werkzeug-knoten',
    async run(h) {
      await h.page(() => tessalineCanvas.select(['roof']));
      await h.page(() => tessalineCanvas.setTool('node'));
      await settle();
      return 'main.app-canvas';
    },
  },
  {
    name: 'kontextmenue',
    async run(h) {
      await h.page(() => tessalineCanvas.select(['roof']));
      await h.page(() => {
        const editor = document.querySelector('[data-testid="canvas-editor"]').getBoundingClientRect();
        const x = editor.left + editor.width / 2;
        const y = editor.top + editor.height / 2;
        document
          .querySelector('[data-testid="canvas-editor"]')
          .dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 }));
      });
      await until('the context menu', () => h.present('[data-testid="context-menu"]'));
      await pause(300);
      return '[data-testid="context-menu"]';
    },
    after: (h) => h.key('\uE00C'),
  },
  {
    name: 'werkzeuge-mehrere',
    async run(h) {
      await h.page(() => tessalineCanvas.select(['walls', 'door']));
      await pause(400);
      return '[data-testid="tool-rail"]';
    },
  },
  // The object list.
  panelScene('objektliste-blume', 'objects', () => flower, ['centre']),
  panelScene(
    'objektliste-sichtbarkeit',
    'objects',
    () => ({ ...flower, objects: flower.objects.map((o) => (o.id === 'stem' ? { ...o, visible: false } : o.id === 'centre' ? { ...o, locked: true } : o)) }),
    [],
  ),
  panelScene(
    'objektliste-gruppe',
    'objects',
    () => ({ ...flower, groupNames: { g: 'Blüte' }, objects: flower.objects.map((o) => (o.id.startsWith('petal') ? { ...o, groupId: 'g' } : o)) }),
    ['petal0', 'petal1', 'petal2', 'petal3', 'petal4'],
  ),
  // Properties.
  panelScene('eigenschaften-leer', 'props', null, []),
  panelScene('eigenschaften-mehrere', 'props', null, ['walls', 'door']),
  panelScene('eigenschaften-position', 'props', null, ['roof'], section('props.transformTitle')),
  panelScene('eigenschaften-motiv', 'props', null, ['door'], section('props.pattern.makeTitle')),
  panelScene('eigenschaften-spreizen', 'props', null, ['door'], section('spread.title')),
  {
    name: 'symmetrie-achse',
    async run(h) {
      await h.panel('props');
      await h.page(() => tessalineCanvas.select(['door']));
      await scrollTo(h, section('symmetry.title'));
      await h.page(() => {
        const from = document.querySelector('[data-section="symmetry.title"]');
        let node = from.nextElementSibling;
        while (node && !node.matches('button, .btn') && !node.querySelector?.('button')) node = node.nextElementSibling;
        (node?.matches('button') ? node : node?.querySelector('button'))?.click();
      });
      await pause(800);
      return '.sidebar';
    },
  },
  {
    name: 'symmetrie-flaeche',
    async run(h) {
      await h.panel('props');
      await h.page(() => tessalineCanvas.select(['door']));
      await scrollTo(h, section('symmetry.title'));
      await h.page(() => {
        const from = document.querySelector('[data-section="symmetry.title"]');
        let node = from.nextElementSibling;
        while (node && !node.matches('button, .btn') && !node.querySelector?.('button')) node = node.nextElementSibling;
        (node?.matches('button') ? node : node?.querySelector('button'))?.click();
      });
      await settle();
      return 'main.app-canvas';
    },
  },
  // Design panel: position compensation and the thread palette.
  panelScene('positionsausgleich-bereich', 'design', () => flower, [], section('position.title')),
  panelScene('positionsausgleich-objekt', 'design', () => flower, ['centre'], section('position.title')),
  panelScene('farbpalette-vorlagen', 'design', () => flower, [], section('threads.templates')),
  // Stitch types.
  ...modeScenes,
  ...patternScenes,
  // In the hoop.
  {
    name: 'ith-eigenschaften',
    async run(h) {
      await showTag(h);
      await pause(800);
      return '.sidebar';
    },
  },
  {
    name: 'ith-naht',
    async run(h) {
      await showTag(h);
      await until('the cut line', () => h.present('.lq-ith-job-cut'), 30000).catch(() => {});
      await settle();
      return 'main.app-canvas';
    },
  },
  {
    name: 'ith-oeffnungen',
    async run(h) {
      await showTag(h);
      await scrollTo(h, section('ith.openings'));
      return '.sidebar';
    },
  },
  // Appliqué.
  {
    name: 'applikation-eigenschaften',
    async run(h) {
      await showLeaf(h);
      return '.sidebar';
    },
  },
  {
    name: 'applikation-schritte',
    async run(h) {
      await showLeaf(h);
      await scrollTo(h, section('applique.steps'));
      return '.sidebar';
    },
  },
  {
    name: 'applikation-stiche',
    async run(h) {
      await showLeaf(h);
      await h.page(() => tessalineCanvas.select([]));
      await settle();
      return 'main.app-canvas';
    },
  },
  // Multi-hooping.
  {
    name: 'umspannen-raster',
    async run(h) {
      await show(h, bigHouse(await h.page(() => tessalineCanvas.project())));
      await h.panel('rehoop');
      await settle();
      return 'main.app-canvas';
    },
  },
  {
    name: 'umspannen-bereich-gross',
    async run(h) {
      await show(h, bigHouse(await h.page(() => tessalineCanvas.project())));
      await h.panel('rehoop');
      await pause(800);
      return '.sidebar';
    },
  },
  {
    name: 'vorschau-rahmungen',
    async run(h) {
      await show(h, bigHouse(await h.page(() => tessalineCanvas.project())));
      await preview(h);
      return '.sidebar';
    },
  },
  {
    name: 'status-zu-gross',
    async run(h) {
      await show(h, bigHouse(await h.page(() => tessalineCanvas.project())));
      await pause(800);
      return 'footer.app-status';
    },
  },
  // The preview.
  {
    name: 'vorschau-halb',
    async run(h) {
      await show(h, flower);
      await preview(h);
      await h.page(() => {
        const s = document.querySelector('[data-testid="player-scrubber"]');
        s.value = String(Math.round(Number(s.max) * 0.45));
        s.dispatchEvent(new Event('input', { bubbles: true }));
        s.dispatchEvent(new Event('change', { bubbles: true }));
      });
      await pause(1200);
      return '.sidebar';
    },
  },
  {
    name: 'pruefung-hinweise',
    async run(h) {
      await show(h, bigHouse(await h.page(() => tessalineCanvas.project())));
      await h.panel('check');
      await pause(2500);
      return '.sidebar';
    },
  },
  {
    name: 'pruefung-dichte',
    async run(h) {
      await show(h, design('Dicht', [item('a', 'Fläche', 'rose', modeShapes.fill, { ...fill, spacingMm: 0.15 })]));
      await h.panel('check');
      await pause(2000);
      await h.click('[data-testid="checks-heat"]').catch(() => {});
      await settle();
      return 'main.app-canvas';
    },
    after: (h) => h.click('[data-testid="checks-heat"]').catch(() => {}),
  },
  // Lettering.
  {
    name: 'text-eingabe',
    async run(h) {
      await typeName(h);
      return '.modal';
    },
  },
  {
    name: 'text-flaeche',
    async run(h) {
      await insertName(h);
      await h.panel('props');
      await settle();
      return '[data-testid="app-frame"]';
    },
  },
  // Test patterns.
  {
    name: 'testmatrix-ergebnis',
    async run(h) {
      await dialog(h, 'testMatrix');
      await h.page(() => document.querySelector('.modal .btn-primary').click());
      await until('the test matrix', () => h.page(() => tessalineCanvas.design().objects.length > 3), 20000);
      await h.page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));
      await settle();
      return 'main.app-canvas';
    },
  },
  // The stitch-out film.
  ...[
    ['stickfilm-bereich', '.sidebar', null],
    ['stickfilm-buehne', 'main.app-canvas', null],
    ['stickfilm-linie', 'main.app-canvas', '[data-testid="film-look-line"]'],
    ['stickfilm-stoff', 'main.app-canvas', '[data-testid="film-bg-fabric"]'],
    ['stickfilm-fenster', '[data-testid="app-frame"]', null],
  ].map(([name, crop, choice]) => ({
    name,
    async run(h) {
      await show(h, flower);
      await h.panel('film');
      await until('the film panel', () => h.present('[data-testid="film-panel"]'), 15000);
      if (choice) await h.click(choice);
      await pause(2500);
      // The film at its end shows the whole design.
      await h.page(() => {
        const s = document.querySelector('[data-testid="film-panel"] [data-testid="player-scrubber"]');
        if (!s) return;
        s.value = s.max;
        s.dispatchEvent(new Event('input', { bubbles: true }));
      });
      await pause(1500);
      return crop;
    },
    after: closeFilm,
  })),
  {
    name: 'stickfilm-speichern',
    async run(h) {
      await show(h, flower);
      await h.panel('film');
      await scrollTo(h, '[data-testid="film-save-video"]');
      return '.sidebar';
    },
    after: closeFilm,
  },
  // Running-stitch styles, underlay and fill angle lines.
  ...['bean', 'chain'].map((style) => ({
    name: `laufstich-${style}`,
    async run(h) {
      // A small line seen up close (the view fitted to it), where the styles' stitches tell apart.
      await show(h, design('Laufstich', [item('line', 'Linie', 'rose', ellipse(0, 0, 12, 8), { mode: 'running', stitchLenMm: 2.5, style })]), ['line']);
      await h.key('f');
      await h.page(() => tessalineCanvas.select([]));
      await settle();
      return 'main.app-canvas';
    },
    after: (h) => h.key('0'),
  })),
  panelScene('unterlage-wahl', 'props', () => design('Unterlage', [item('shape', 'Fläche', 'sky', modeShapes.fill, { ...fill, underlay: 'zigzag' })]), [
    'shape',
  ]),
  panelScene(
    'zugausgleich-werte',
    'props',
    () => design('Zug', [item('shape', 'Fläche', 'sky', modeShapes.fill, { ...fill, pullCompMm: 0.4 })]),
    ['shape'],
    '[data-testid="pullcomp-presets"]',
  ),
  panelScene(
    'fuellwinkel-linien',
    'props',
    () => design('Winkel', [item('shape', 'Fläche', 'sky', modeShapes.fill)]),
    ['shape'],
    section('fillAngle.sectionTitle'),
  ),
  panelScene('objektliste-mehrfach', 'objects', () => flower, ['petal0', 'petal2', 'stem']),
  panelScene('design-bereich-blume', 'design', () => flower, []),
  panelScene('design-skalieren', 'design', () => flower, [], section('props.scaleAllTitle')),
  {
    name: 'vorschau-dichte',
    async run(h) {
      await show(h, flower);
      await preview(h);
      await h.click('[data-testid="preview-density"]');
      await pause(1500);
      return '.sidebar';
    },
  },
  {
    name: 'ith-arbeitsblatt',
    async run(h) {
      await showTag(h);
      return dialog(h, 'worksheet');
    },
  },
  {
    name: 'berechnung-angehalten',
    async run(h) {
      // The pause switch shows only once the settings offer it; without it live calculation cannot stay paused.
      await toggleCalcPauseOffer(h);
      await h.page(() => tessalineCanvas.setLiveCalc(false));
      await until('the paused switch', () => h.present('[data-testid="toolbar-calc-pause"].paused'));
      await pause(500);
      return '[data-testid="toolbar"]';
    },
    after: async (h) => {
      await h.page(() => tessalineCanvas.setLiveCalc(true));
      await toggleCalcPauseOffer(h);
    },
  },
  {
    name: 'text-eigenschaften',
    async run(h) {
      await insertName(h);
      await h.panel('props');
      await pause(800);
      return '.sidebar';
    },
  },
  {
    name: 'testmuster-eigenschaften',
    async run(h) {
      await h.testPattern();
      await h.panel('objects');
      await pause(800);
      return '.sidebar';
    },
  },
  // The stitch-file tab (the last scenes: they leave the tab open until the end).
  ...[
    ['stichdatei-reiter', async () => '[data-testid="app-frame"]'],
    ['stichdatei-bloecke', async () => '.block-panel'],
    ['stichdatei-farben', async () => '[data-testid="stitch-palette"]'],
    ['stichdatei-menue', (h) => menu(h, 'edit')],
  ].map(([name, crop]) => ({
    name,
    async run(h) {
      if (!(await h.page(() => tessalineSession.stitchTabs().activeId))) await h.page((doc) => tessalineSession.openStitch(doc), stitchFile());
      await until('the stitch editor', () => h.present('[data-testid="stitch-editor"]'), 15000);
      await settle();
      return crop(h);
    },
  })),
  {
    name: 'reiterleiste',
    async run(h) {
      await h.page((p) => tessalineSession.open(p), flower);
      await pause(600);
      return '[data-testid="tab-strip"]';
    },
  },
];
