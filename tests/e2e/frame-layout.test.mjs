// The frame's layout at the window sizes a user gives it: the sidebar's rail
// and resizer (its width kept between 280 px and 640 px, leaving the canvas
// 480 px), the properties panel in a narrow sidebar, the thread catalogue's
// columns at wide and narrow windows, the layers of the floating panel,
// colour picker and info-dot tooltip over each other, a pen's help bubble, the
// canvas context bar and menu, and the arrangement strip under the canvas.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { screenshot, until } from './harness.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const design = {
  designName: 'Layout',
  image: null,
  palette: [plum],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [{ id: 'box', name: 'Box', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(-30, -20, 60, 40) }],
};

let h;
before(async () => {
  h = await panelsSession(design);
});
after(() => h?.close());

const shot = (name) => screenshot(h.session, `frame-layout-${name}`);
const sidebarWidth = () => h.page(() => getComputedStyle(document.documentElement).getPropertyValue('--sidebar-w').trim());
async function windowWidth(width) {
  await h.session.client.setWindowRect(null, null, width, 900);
  await until(`a window ${width} px wide`, async () => (await h.page(() => innerWidth)) === width);
}
/** Drags the sidebar's resizer to the window's x, as a user does with the mouse. */
async function dragResizerTo(x) {
  const r = await h.rectOf('[data-testid="sidebar-resizer"]');
  const y = Math.round(r.y + 200);
  const at = (px) => ({ type: 'pointerMove', origin: 'viewport', duration: 0, x: Math.round(px), y });
  await h.session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        at(r.x + r.width / 2),
        { type: 'pointerDown', button: 0 },
        { ...at((r.x + x) / 2), duration: 50 },
        { ...at(x), duration: 50 },
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await h.session.client.releaseActions();
}
const style = (css, property) => h.page('(css, p) => { const e = document.querySelector(css); return e && getComputedStyle(e)[p]; }', css, property);

test('the sidebar rail has buttons of at least 32 px (40 px on touch-first screens), and its width stays between 280 px and 640 px with room for the canvas', async () => {
  await windowWidth(1400);
  await h.openPanel('props');
  const rail = await h.rectOf('.sidebar-rail');
  const button = await h.rectOf('[data-testid="rail-props"]');
  // The rail's buttons carry their panels' names, so the rail grows past its least width to fit them.
  assert.ok(rail.width >= 45, `${rail.width}`);
  assert.ok(button.width >= 32 && button.height >= 32, `${button.width} x ${button.height}`);
  assert.ok(button.x + button.width <= rail.x + rail.width, 'the label fits the rail');
  assert.equal((await h.rectOf('[data-testid="sidebar-resizer"]')).width, 8);
  // The window under test is not touch-first; the class its start-up sets there shows the larger targets.
  await h.page(() => document.querySelector('.app-shell').classList.add('touch-primary'));
  assert.ok((await h.rectOf('.sidebar-rail')).width >= 53);
  const touchButton = await h.rectOf('[data-testid="rail-props"]');
  assert.ok(touchButton.width >= 40 && touchButton.height >= 40, `${touchButton.width} x ${touchButton.height}`);
  await shot('sidebar-touch');
  await h.page(() => document.querySelector('.app-shell').classList.remove('touch-primary'));

  await dragResizerTo(60);
  await until('the widest sidebar', async () => (await sidebarWidth()) === '640px');
  assert.equal(await h.page(() => localStorage.getItem('loomquill.sidebarWidth')), '640');
  await shot('sidebar-widest');
  await windowWidth(1000);
  await until('the sidebar leaving the canvas 480 px', async () => (await sidebarWidth()) === '520px');
  await dragResizerTo(990);
  await until('the narrowest sidebar', async () => (await sidebarWidth()) === '280px');
});

test('the properties panel of a narrow sidebar keeps its rows on one line by dropping the steppers', async () => {
  await h.page('() => tessalineCanvas.select(["box"])');
  await until('a numeric field in the properties', async () => (await h.count('[data-testid="properties-panel"] .numfield')) > 0);
  assert.equal(await style('[data-testid="properties-panel"] .numfield-btn', 'display'), 'none');
  assert.equal(await style('[data-testid="properties-panel"] .field-label', 'fontSize'), '11px');
  await shot('properties-narrow');
  await windowWidth(1400);
  await dragResizerTo(1400 - 400);
  await until('a 400 px sidebar', async () => (await sidebarWidth()) === '400px');
  // The panel's container query answers the new width a frame or two later on a busy machine.
  await until('the steppers back', async () => (await style('[data-testid="properties-panel"] .numfield-btn', 'display')) !== 'none');
  await until('12 px labels', async () => (await style('[data-testid="properties-panel"] .field-label', 'fontSize')) === '12px');
  await shot('properties-wide');
});

test('the thread catalogue shows 10 columns in a wide window and 8 at 1050 px and below', async () => {
  const columns = () => h.page(() => getComputedStyle(document.querySelector('[data-testid="thread-catalog"] .cards')).gridTemplateColumns.split(' ').length);
  await h.openPanel('design');
  await h.click('[data-testid="palette-add"]');
  await h.click('[data-testid="palette-add-thread"]');
  await until('the catalogue', async () => (await h.count('[data-testid="catalog-card"]')) > 0, 15000);
  assert.equal(await columns(), 10);
  await shot('catalogue-wide');
  await windowWidth(1050);
  await until('8 columns', async () => (await columns()) === 8);
  await shot('catalogue-1050');
  await windowWidth(1051);
  await until('10 columns again', async () => (await columns()) === 10);
  await h.session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: '\uE00C' },
        { type: 'keyUp', value: '\uE00C' },
      ],
    },
  ]);
  await until('the catalogue closed', async () => (await h.count('[data-testid="thread-catalog"]')) === 0);
});

test('the colour picker lies over a floating panel and the info-dot tooltip over both', async () => {
  await windowWidth(1400);
  await h.openPanel('design');
  await h.click('[data-testid="sidebar-detach"]');
  await until('the floating design panel', async () => (await h.count('[data-testid="panel-float-design"]')) === 1);
  assert.equal(await style('[data-testid="panel-float-design"]', 'zIndex'), '60');
  assert.equal(await style('[data-testid="panel-float-design"]', 'borderTopLeftRadius'), '10px');
  assert.equal(await style('[data-testid="panel-float-design"] .float-head', 'textTransform'), 'uppercase');
  assert.equal((await h.rectOf('[data-testid="panel-float-design"]')).width, 320);

  await h.click('[data-testid="panel-float-design"] [data-testid="palette-add"]');
  await h.click('[data-testid="panel-float-design"] [data-testid="palette-add-color"]');
  await until('the colour picker', async () => (await h.count('[data-testid="color-picker"]')) === 1);
  assert.equal(await style('[data-testid="color-picker"]', 'zIndex'), '1000');

  const dot = '[data-testid="panel-float-design"] .info-dot';
  const dotBox = await h.rectOf(dot);
  assert.deepEqual([dotBox.width, dotBox.height], [15, 15]);
  assert.equal(await style(dot, 'fontFamily'), 'Georgia, "Times New Roman", serif');
  await h.page('(css) => document.querySelector(css).focus()', dot);
  await until('the info tooltip', async () => (await h.count('.info-tip')) === 1);
  assert.equal(await style('.info-tip', 'zIndex'), '9999');
  // The tooltip lets the pointer through, so the driver will not measure it: the page does.
  assert.ok((await h.page(() => document.querySelector('.info-tip').getBoundingClientRect().width)) <= 264);
  await shot('layers');
  await h.page('() => document.activeElement.blur()');
  await h.click('[data-testid="panel-dock-design"]');
  await until('the design panel docked', async () => (await h.count('[data-testid="panel-float-design"]')) === 0);
});

test('a pen resting on a rail tool shows its help bubble, at most 320 px wide, over the panels', async () => {
  const tool = await h.rectOf('[data-testid="tool-rail"] [data-help="pen"]');
  await h.session.client.performActions([
    {
      type: 'pointer',
      id: 'pen',
      parameters: { pointerType: 'pen' },
      actions: [
        { type: 'pointerMove', origin: 'viewport', duration: 0, x: Math.round(tool.x + tool.width / 2), y: Math.round(tool.y + tool.height / 2) },
        { type: 'pointerMove', origin: 'viewport', duration: 100, x: Math.round(tool.x + tool.width / 2) + 1, y: Math.round(tool.y + tool.height / 2) },
      ],
    },
  ]);
  await until('the help bubble', async () => (await h.count('.tip-bubble')) === 1, 5000);
  const bubble = await h.page(() => {
    const b = document.querySelector('.tip-bubble').getBoundingClientRect();
    return { width: b.width, z: getComputedStyle(document.querySelector('.tip-bubble')).zIndex };
  });
  assert.ok(bubble.width <= 320, `${bubble.width}`);
  assert.equal(bubble.z, '10000');
  await shot('hover-help');
  await h.session.client.releaseActions();
});

/** Where an element lies inside the canvas editor, from the editor's left and bottom edges. */
const inCanvas = (css) =>
  h.page(
    '(css) => { const e = document.querySelector(css).getBoundingClientRect(), c = document.querySelector(\'[data-testid="canvas-editor"]\').getBoundingClientRect(); return { left: e.left - c.left, bottom: c.bottom - e.bottom, height: e.height, width: c.width }; }',
    css,
  );
/**
 * The desktop window is at least 1000 px wide, which leaves the canvas at least 430 px; a phone's screen leaves less.
 * The sidebar's width property, set past its resizer's clamp, narrows the canvas area as such a screen does.
 */
async function sidebarProperty(px) {
  await h.page('(px) => document.documentElement.style.setProperty("--sidebar-w", px + "px")', px);
  await until(`a ${px} px sidebar`, async () => Math.round((await h.rectOf('[data-testid="sidebar"]')).width) === px);
}

test('the context bar sits 108 px in and 8 px up, at least 44 px high with its height published, and moves above the corner tools in a canvas narrower than 380 px; the context menu lies over the panels', async () => {
  await windowWidth(1400);
  const stored = await sidebarWidth();
  await h.page('() => tessalineCanvas.select(["box"])');
  await h.page('() => tessalineCanvas.setTool("node")');
  await until('the context bar', async () => (await h.count('[data-testid="context-bar"]')) === 1, 5000);
  // The bar is as tall as its buttons, at least 44 px: in a narrow area their names wrap. Other overlays keep clear
  // of the height it publishes.
  const bar = async () => {
    const { left, bottom, height } = await inCanvas('[data-testid="context-bar"]');
    return { left, bottom, height };
  };
  const placed = async () => {
    const { left, bottom, height } = await bar();
    const published = await h.page(() => getComputedStyle(document.querySelector('[data-testid="canvas-editor"]')).getPropertyValue('--context-bar-height'));
    assert.equal(published, `${Math.round(height)}px`, "the published height is the bar's own");
    assert.ok(height >= 44, `the bar is ${height} px high`);
    return { left, bottom };
  };
  assert.deepEqual(await placed(), { left: 108, bottom: 8 });
  await shot('context-bar-wide');
  await sidebarProperty(1000);
  assert.ok((await inCanvas('[data-testid="context-bar"]')).width < 380);
  await until('the context bar above the corner tools', async () => (await bar()).bottom === 60);
  assert.deepEqual(await placed(), { left: 8, bottom: 60 });
  await shot('context-bar-narrow');
  await sidebarProperty(parseInt(stored, 10));
  await until('the context bar back in its corner', async () => (await bar()).left === 108);

  const canvas = await h.rectOf('[data-testid="canvas-editor"]');
  await h.session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: 'viewport', duration: 0, x: Math.round(canvas.x + canvas.width / 2), y: Math.round(canvas.y + 60) }],
    },
  ]);
  await h.session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: '\uE008' },
        { type: 'keyDown', value: '\uE03A' },
        { type: 'keyUp', value: '\uE03A' },
        { type: 'keyUp', value: '\uE008' },
      ],
    },
  ]);
  await until('the context menu', async () => (await h.count('[data-testid="context-menu"]')) === 1, 5000);
  assert.equal(await style('[data-testid="context-menu"]', 'zIndex'), '200');
  await shot('context-menu');
  await h.session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: '\uE00C' },
        { type: 'keyUp', value: '\uE00C' },
      ],
    },
  ]);
  await until('the menu closed', async () => (await h.count('[data-testid="context-menu"]')) === 0);
  await h.session.client.releaseActions();
  await h.page('() => tessalineCanvas.setTool("select")');
});

test('the linear arrangement strip lies under the canvas and lays its fields in 4 columns, 2 at 850 px and below, 1 at 430 px and below; the spread strip shares it', async () => {
  await windowWidth(1400);
  const stored = await sidebarWidth();
  await h.openPanel('props');
  await h.page('() => tessalineCanvas.select(["box"])');
  await until('the linear start', async () => (await h.count('[data-testid="linear-start"]')) === 1, 5000);
  await h.click('[data-testid="linear-start"]');
  await until('the linear strip', async () => (await h.count('[data-testid="linear-strip"]')) === 1, 5000);
  const strip = await h.rectOf('[data-testid="linear-strip"]');
  const canvas = await h.rectOf('[data-testid="canvas-editor"]');
  assert.ok(strip.y >= canvas.y + canvas.height - 1, 'the strip is under the canvas, not over it');
  assert.equal(await style('[data-testid="linear-strip"]', 'borderTopColor'), 'rgb(136, 147, 164)', "the dark palette's strong border");
  const columns = () =>
    h.page(() => getComputedStyle(document.querySelector('[data-testid="linear-strip"] .lq-linear-fields')).gridTemplateColumns.split(' ').length);
  // The strip spans the canvas area: what the sidebar gives up, the strip gains. Strips of 851, 850, 431 and 430 px.
  const spare = strip.width + parseInt(stored, 10);
  const seen = [];
  for (const target of [851, 850, 431, 430]) {
    await sidebarProperty(spare - target);
    const stripWidth = (await h.rectOf('[data-testid="linear-strip"]')).width;
    const expected = stripWidth <= 430 ? 1 : stripWidth <= 850 ? 2 : 4;
    await until(`the fields' columns in a ${stripWidth} px strip`, async () => (await columns()) === expected);
    seen.push([Math.round(stripWidth), expected]);
    await shot(`linear-strip-${target}`);
  }
  assert.deepEqual(seen, [
    [851, 4],
    [850, 2],
    [431, 2],
    [430, 1],
  ]);
  await sidebarProperty(parseInt(stored, 10));
  await h.click('[data-testid="linear-strip"] .btn:not(.btn-primary)');
  await until('the linear strip closed', async () => (await h.count('[data-testid="linear-strip"]')) === 0);

  await h.click('[data-testid="spread-start"]');
  await until('the spread strip', async () => (await h.count('[data-testid="spread-strip"]')) === 1, 5000);
  assert.equal(await style('[data-testid="spread-strip"] .lq-strip-body', 'flexDirection'), 'row');
  await shot('spread-strip');
  await h.click('[data-testid="spread-strip"] .btn:not(.btn-primary)');
  await until('the spread strip closed', async () => (await h.count('[data-testid="spread-strip"]')) === 0);
});
