// @vitest-environment happy-dom
// The hold tip keeps the click that ends its own press from the button, and
// only that one; a press that moves away is no hold.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../platform/platform', async (original) => ({ ...(await original<object>()), isTouchPrimary: () => true }));
const { default: TouchTips } = await import('./TouchTips.svelte');
const { TIP_TIMES } = await import('./touchTips');

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
  vi.useRealTimers();
});

function setup() {
  vi.useFakeTimers();
  document.body.innerHTML = '<button id="a" title="Select"></button><button id="b" title="Pan"></button>';
  mounted = mount(TouchTips, { target: document.body.appendChild(document.createElement('div')) });
  flushSync();
  const clicks: string[] = [];
  for (const id of ['a', 'b']) document.getElementById(id)!.addEventListener('click', () => clicks.push(id));
  const press = (id: string, holdMs: number, click: boolean) => {
    const el = document.getElementById(id)!;
    el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerType: 'touch', clientX: 5, clientY: 5 }));
    vi.advanceTimersByTime(holdMs);
    flushSync();
    el.dispatchEvent(new PointerEvent('pointerup', { bubbles: true, pointerType: 'touch', clientX: 5, clientY: 5 }));
    if (click) el.dispatchEvent(new MouseEvent('click', { bubbles: true }));
  };
  return { clicks, press };
}

describe('touch tips and clicks', () => {
  it('keeps the click that ends a hold, but not the next tap', () => {
    const { clicks, press } = setup();
    press('a', TIP_TIMES.hold + 10, true);
    expect(document.querySelector('[data-testid="touch-tip"]')?.textContent).toContain('Select');
    press('b', 0, true);
    expect(clicks).toEqual(['b']);
  });

  it('a press that moves more than 10 pixels before the hold time shows nothing and keeps its click', () => {
    const { clicks } = setup();
    const el = document.getElementById('a')!;
    el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, pointerType: 'touch', clientX: 5, clientY: 5 }));
    el.dispatchEvent(new PointerEvent('pointermove', { bubbles: true, pointerType: 'touch', clientX: 16, clientY: 5, buttons: 1 }));
    vi.advanceTimersByTime(TIP_TIMES.hold + 10);
    flushSync();
    expect(document.querySelector('[data-testid="touch-tip"]')).toBeNull();
    el.dispatchEvent(new PointerEvent('pointerup', { bubbles: true, pointerType: 'touch', clientX: 16, clientY: 5 }));
    el.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(clicks).toEqual(['a']);
  });

  it('a hold that ends without a click does not cost the next tap its click', () => {
    const { clicks, press } = setup();
    press('a', TIP_TIMES.hold + 10, false);
    press('b', 0, true);
    expect(clicks).toEqual(['b']);
  });
});
