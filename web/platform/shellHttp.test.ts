import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandError } from './ipc';
import { ACCOUNT_SERVICE_BASE, shellFetch } from './shellHttp';
import { installFakeShell } from './testing/fakeShell';

afterEach(() => vi.unstubAllGlobals());

const endpoint = `${ACCOUNT_SERVICE_BASE}/account.php`;

describe('the shell HTTP client', () => {
  it('reads the build’s account service base', () => {
    expect(ACCOUNT_SERVICE_BASE).toMatch(/^https:\/\/[^/]+\/licence$/);
  });

  it('sends the request through http_fetch and answers the server’s status, headers and body', async () => {
    const shell = installFakeShell({
      http_fetch: () => ({ status: 401, headers: { 'Content-Type': 'application/json' }, body: '{"ok":false,"error":"session"}' }),
    });
    const answer = await shellFetch(endpoint, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"action":"x"}' });
    expect(shell.calls[0]).toEqual({
      command: 'http_fetch',
      args: { url: endpoint, method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"action":"x"}' },
    });
    expect([answer.status, answer.ok, answer.headers['content-type']]).toEqual([401, false, 'application/json']);
    expect(await answer.json()).toEqual({ ok: false, error: 'session' });
  });

  it('rejects with the shell’s refusal', async () => {
    installFakeShell({
      http_fetch: ({ url }) => {
        throw new Error(`url not allowed: ${url}`);
      },
    });
    await expect(shellFetch('https://elsewhere.example/')).rejects.toEqual(new CommandError('http_fetch', 'url not allowed: https://elsewhere.example/'));
  });

  it('an abort rejects on the page at once, before or while the native request runs', async () => {
    let answer!: (value: unknown) => void;
    const shell = installFakeShell({ http_fetch: () => new Promise((resolve) => (answer = resolve)) });
    const early = new AbortController();
    early.abort(new Error('gone'));
    await expect(shellFetch(endpoint, { signal: early.signal })).rejects.toThrow('gone');
    expect(shell.calls).toHaveLength(0);

    const late = new AbortController();
    const pending = shellFetch(endpoint, { signal: late.signal });
    await vi.waitFor(() => expect(shell.calls).toHaveLength(1));
    late.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    answer({ status: 200, headers: {}, body: '{}' });
  });
});
