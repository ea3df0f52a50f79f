// What the panels' end-to-end tests share: a small design of two fill
// boxes, the application started on it, and the few page and element
// helpers a test of the sidebar needs.
import { isolatedEnvironment, launch, screenshot as shoot, until } from './harness.mjs';

export { fill, plum, rect } from './designs.mjs';

/** Starts the application on a design; answers the helpers bound to its session. */
export async function panelsSession(design) {
  const isolated = isolatedEnvironment();
  const session = await launch({ env: isolated.env, termsAccepted: true });
  const page = (expr, ...args) =>
    session.script(
      `const done = arguments[arguments.length - 1];
    Promise.resolve((${expr})(...Array.from(arguments).slice(0, -1))).then(done, (e) => done({ error: String(e && e.message || e) }));`,
      ...args,
    );
  const element = async (css) => Object.values(await session.client.findElement('css selector', css))[0];
  const h = {
    session,
    page,
    element,
    elements: async (css) => (await session.client.findElements('css selector', css)).map((e) => Object.values(e)[0]),
    click: async (css) => session.client.elementClick(await element(css)),
    rectOf: async (css) => session.client.getElementRect(await element(css)),
    text: (css) => page('(css) => document.querySelector(css)?.textContent ?? null', css),
    texts: (css) => page('(css) => [...document.querySelectorAll(css)].map((e) => e.textContent.trim())', css),
    count: (css) => page('(css) => document.querySelectorAll(css).length', css),
    attr: (css, name) => page('(css, name) => document.querySelector(css)?.getAttribute(name) ?? null', css, name),
    inputValue: (css) => page('(css) => document.querySelector(css)?.value ?? null', css),
    screenshot: (name) => shoot(session, `panels-${name}`),
    /** Chooses an option of a select as a user does: the select, then the option. */
    async choose(selectCss, value) {
      await h.click(selectCss);
      await h.click(`${selectCss} option[value="${value}"]`);
      await until(`${selectCss} showing ${value}`, async () => (await h.inputValue(selectCss)) === value, 5000);
    },
    async openPanel(id) {
      if ((await h.attr(`[data-testid="rail-${id}"]`, 'aria-pressed')) !== 'true') await h.click(`[data-testid="rail-${id}"]`);
    },
    async close() {
      await session.close().catch(() => {});
      isolated.remove();
    },
  };
  await until('the sidebar', () => session.script(`arguments[0](!!globalThis.tessalineCanvas && !!document.querySelector('[data-testid="sidebar"]'))`), 40000);
  await page('(p) => tessalineCanvas.load(p)', design);
  return h;
}
