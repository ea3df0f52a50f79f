import { afterEach, expect, it, vi } from 'vitest';
import { openHelpWindow } from './helpWindow';
import { installFakeShell } from '../platform/testing/fakeShell';

afterEach(() => vi.unstubAllGlobals());

function shellWithWindows(createFails = false) {
  const open = new Set<string>(['main']);
  const shell = installFakeShell({
    window_focus: ({ label }) => open.has(label),
    window_create: (options) => {
      if (createFails) throw 'window refused';
      open.add(options.label);
      return null;
    },
  });
  return shell;
}

it('creates the manual window once at 980 x 900, at least 560 x 420, then only focuses it', async () => {
  const shell = shellWithWindows();
  const fallback = vi.fn();
  await Promise.all([openHelpWindow(fallback), openHelpWindow(fallback)]);
  await openHelpWindow(fallback);
  const creates = shell.calls.filter((c) => c.command === 'window_create');
  expect(creates).toHaveLength(1);
  expect(creates[0]!.args).toMatchObject({
    label: 'help',
    url: 'index.html?help=1',
    width: 980,
    height: 900,
    minWidth: 560,
    minHeight: 420,
    resizable: true,
    theme: null,
  });
  expect(shell.calls.at(-1)).toEqual({ command: 'window_focus', args: { label: 'help' } });
  expect(fallback).not.toHaveBeenCalled();
});

it('opens the manual inside the main window when the window cannot be created or there is no shell', async () => {
  shellWithWindows(true);
  const fallback = vi.fn();
  await openHelpWindow(fallback);
  installFakeShell({}, { shell: false });
  await openHelpWindow(fallback);
  expect(fallback).toHaveBeenCalledTimes(2);
});
