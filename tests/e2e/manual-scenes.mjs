// The manual's screenshots as scenes: each puts the application into a state
// a chapter shows and names the panel to crop to; the window's screenshot
// is cut to that panel's box. The same scenes serve every
// interface language (the page's language is chosen before they run).
//
//   const session = await launchForShots(language);
//   const written = await shootScenes(session, 'build/manual-shots/de');
//   await shootScenes(session, folder, SCENES.filter(…));   // some of them
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, launch, until } from './harness.mjs';
import { cropPng } from './png.mjs';
import { CHAPTER_SCENES } from './manual-scenes-chapters.mjs';

const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const polygon = (...points) => ({ subpaths: [{ closed: true, anchors: points.map(([x, y]) => corner(x, y)) }] });
const fill = { mode: 'fill', pattern: 'standard', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, underlay: 'none', pullCompMm: 0 };
const object = (id, name, colorId, path, angleDeg = 45) => ({ id, name, colorId, visible: true, locked: false, params: { ...fill, angleDeg }, path });
/** A small house: walls, roof and door, three colours, sewn in that order. */
export const sceneDesign = {
  designName: 'Haus',
  image: null,
  hoop: { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 },
  palette: [
    { id: 'wall', hex: '#e0b04a', name: 'Wall', locked: false },
    { id: 'roof', hex: '#b23a2e', name: 'Roof', locked: false },
    { id: 'door', hex: '#3b5b8c', name: 'Door', locked: false },
  ],
  objects: [
    object('walls', 'Walls', 'wall', polygon([-30, -5], [30, -5], [30, 35], [-30, 35]), 0),
    object('roof', 'Roof', 'roof', polygon([-38, -5], [0, -35], [38, -5]), 90),
    object('door', 'Door', 'door', polygon([-8, 12], [8, 12], [8, 35], [-8, 35]), 135),
  ],
};

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

function helpers(session) {
  const page = (body, ...args) => session.page(body, ...args);
  const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
  const click = async (selector) => session.client.elementClick(await session.element(selector));
  const key = (value) => session.keys(value);
  /** Opens a sidebar panel (closing whatever else is open first). */
  async function panel(id) {
    const open = await page(() => document.querySelector('.sidebar-head h2')?.textContent ?? null);
    const shown = await page((p) => document.querySelector(`[data-testid="rail-${p}"]`)?.getAttribute('aria-pressed') === 'true', id);
    if (!shown || !open) await click(`[data-testid="rail-${id}"]`);
    await until(`the ${id} panel`, () => present('.sidebar-body'));
  }
  async function fresh() {
    for (let i = 0; i < 3 && (await present('.modal-backdrop, .toolbar-menu-popup')); i++) {
      await key('\uE00C');
      await pause(150);
    }
    // One project tab, as a person starting out has: scenes that open a design in a tab of its own
    // would otherwise leave a row of tabs in every whole-window shot after them.
    await page(() => {
      for (const tab of tessalineSession.tabs().tabs.slice(1)) tessalineSession.closeTab(tab.id);
    });
    await page((p) => tessalineCanvas.load(p), sceneDesign);
    await page(() => tessalineCanvas.select([]));
    // The selection tool, as the editor starts: a tool a scene chose hides the selection's handles in every shot after it.
    await page(() => tessalineCanvas.setTool('select'));
    await calculated();
    // Nor the focus ring and hover look of the button the last scene pressed: the pointer rests on the window's title.
    await page(() => document.activeElement?.blur());
    await click('.toolbar-title');
  }
  /** Waits until the stitches are calculated: a design loaded while a calculation runs cancels it, and its panels would show that. */
  async function calculated() {
    await until('the calculation', () => page(() => tessalineCanvas.view().workBusy === null), 30000).catch(() => {});
  }
  /** Opens the direction test pattern from the File menu, its notice closed. */
  async function testPattern() {
    await click('[data-testid="menu-file"]');
    await click('.toolbar-menu-popup [data-key="testDonut"]');
    await until('the test pattern', () => page(() => tessalineCanvas.design().objects.length > 3));
    await page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));
  }
  return { session, page, present, click, key, panel, fresh, calculated, testPattern };
}

/** Each scene: the image's name, and what to do before the crop (answers the selector to crop to). */
export const SCENES = [
  {
    name: 'oberflaeche-fenster',
    async run(h) {
      await h.panel('props');
      await h.page(() => tessalineCanvas.select(['roof']));
      return '[data-testid="app-frame"]';
    },
  },
  {
    name: 'werkzeugleiste-datei',
    async run(h) {
      await h.click('[data-testid="menu-file"]');
      await until('the File menu', () => h.present('.toolbar-menu-popup'));
      await pause(300);
      return '.toolbar-menu-popup';
    },
  },
  ...['edit', 'import', 'export'].map((menu) => ({
    name: `menu-${menu}`,
    async run(h) {
      await h.page(() => tessalineCanvas.select(['roof']));
      await h.click(`[data-testid="menu-${menu}"]`);
      await until(`the ${menu} menu`, () => h.present('.toolbar-menu-popup'));
      await pause(300);
      return '.toolbar-menu-popup';
    },
  })),
  {
    name: 'symmetrie-abschnitt',
    async run(h) {
      await h.panel('props');
      await h.page(() => tessalineCanvas.select(['door']));
      await until('the symmetry section', () => h.present('[data-testid="selection-arrangement"]'));
      await h.page(() => document.querySelector('[data-testid="selection-arrangement"]').scrollIntoView({ block: 'start' }));
      await pause(300);
      return '.sidebar';
    },
  },
  {
    name: 'werkzeuge-leiste',
    run: async () => '[data-testid="tool-rail"]',
  },
  {
    name: 'objektliste',
    async run(h) {
      await h.panel('objects');
      await h.page(() => tessalineCanvas.select(['door']));
      return '.sidebar';
    },
  },
  {
    name: 'eigenschaften',
    async run(h) {
      await h.panel('props');
      await h.page(() => tessalineCanvas.select(['walls']));
      return '.sidebar';
    },
  },
  {
    name: 'vorschau',
    async run(h) {
      await h.panel('preview');
      await until('the stitches of the preview', () => h.page(() => !!document.querySelector('.sidebar-body canvas')), 30000);
      await pause(1500);
      return '.sidebar';
    },
  },
  {
    name: 'formen-auswahl',
    async run(h) {
      await h.click('[data-testid="tool-rail"] [data-help="shape"]');
      await until('the shapes', () => h.present('.shape-flyout'));
      await pause(300);
      return '.shape-flyout';
    },
  },
  {
    name: 'testmuster-stichrichtung',
    async run(h) {
      await h.testPattern();
      await pause(1500);
      return 'main.app-canvas';
    },
  },
  {
    name: 'vorschau-gross',
    async run(h) {
      await h.panel('preview');
      await h.click('[data-testid="preview-enlarge"]');
      await until('the enlarged preview', () => h.present('.preview-panel.enlarged'));
      await pause(1500);
      return '.preview-panel.enlarged';
    },
    // The enlarged preview stays until Escape; the next scene starts without it.
    after: (h) => h.key('\uE00C'),
  },
  {
    name: 'dialog-raster',
    async run(h) {
      await h.page(() => tessalineCanvas.select(['door']));
      await h.page(() => tessalineFrame.openDialog('grid'));
      await until('the grid dialog', () => h.present('.modal'));
      await pause(500);
      return '.modal';
    },
  },
  {
    name: 'pruefung',
    async run(h) {
      await h.panel('check');
      await pause(1500);
      return '.sidebar';
    },
  },
  {
    name: 'design-bereich',
    async run(h) {
      await h.panel('design');
      await pause(400);
      return '.sidebar';
    },
  },
  {
    name: 'umspannen-bereich',
    async run(h) {
      await h.panel('rehoop');
      await pause(400);
      return '.sidebar';
    },
  },
  {
    name: 'schriften-bereich',
    async run(h) {
      await h.panel('fonts');
      await pause(800);
      return '.sidebar';
    },
  },
  ...['testMatrix', 'shortcuts', 'text'].map((kind) => ({
    name: `dialog-${kind.toLowerCase()}`,
    async run(h) {
      await h.page((k) => tessalineFrame.openDialog(k), kind);
      await until(`the ${kind} dialog`, () => h.present('.modal'));
      await pause(800);
      return '.modal';
    },
  })),
  {
    name: 'dialog-einstellungen',
    async run(h) {
      await h.page(() => tessalineFrame.openDialog('settings'));
      await until('the settings', () => h.present('.modal'));
      await pause(400);
      return '.modal';
    },
  },
  ...CHAPTER_SCENES,
];

const SIZE_HOOPS = [
  [100, 100],
  [130, 180],
  [160, 260],
  [200, 200],
  [200, 300],
].map(([w, h]) => ({ name: `${w} × ${h} mm`, widthMm: w, heightMm: h }));

/** Starts the application in a home of its own, in `language`, with the editor showing. */
export async function launchForShots(language) {
  const isolated = isolatedEnvironment();
  const session = await launch({ env: isolated.env, termsAccepted: true });
  await session.page((l) => localStorage.setItem('loomquill.locale', l), language);
  // Hoops named by their size alone, as the user's own list would read.
  await session.page((hoops) => localStorage.setItem('loomquill.settings.v1', JSON.stringify({ hoops, defaultHoop: hoops[0] })), SIZE_HOOPS);
  await session.client.refresh();
  await until('the editor', () => session.page(() => !!document.querySelector('[data-testid="app-frame"]') && !!globalThis.tessalineCanvas), 40000);
  await session.client.setWindowRect(null, null, 1280, 820).catch(() => {});
  return {
    session,
    async close() {
      await session.close().catch(() => {});
      isolated.remove();
    },
  };
}

/** Runs the scenes (every one unless given) and writes `<name>.png` into `folder`; answers the paths written. */
export async function shootScenes(session, folder, scenes = SCENES) {
  mkdirSync(folder, { recursive: true });
  const h = helpers(session);
  const written = [];
  for (const scene of scenes) {
    await h.fresh();
    const selector = await scene.run(h);
    // The canvas drawn whole (not a picture still moving to its new view), then one more frame.
    await h.page(() => tessalineCanvas.rest());
    await pause(300);
    await session.element(selector);
    const rect = await h.page((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      const scale = devicePixelRatio;
      return { x: r.left * scale, y: r.top * scale, width: r.width * scale, height: r.height * scale };
    }, selector);
    const path = join(folder, `${scene.name}.png`);
    writeFileSync(path, cropPng(Buffer.from(await session.client.takeScreenshot(), 'base64'), rect));
    await scene.after?.(h);
    written.push(path);
  }
  return written;
}
