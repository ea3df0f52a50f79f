// A stand-in for the native shell in tests: answers ipc:// fetches from a
// table of command handlers the way the shell's router does, records every
// call, and delivers native events.
import { vi } from 'vitest';
import { RAW_ANSWER_HEADER, SHELL_EVENT } from '../ipc';

export type Handler = (args: any) => unknown;

export interface FakeShell {
  /** Every call; `headers` only for a raw request body. */
  readonly calls: { command: string; args: any; headers?: Record<string, string> }[];
  emit(event: string, payload?: unknown): void;
}

export interface FakeEnv {
  readonly shell?: boolean;
  readonly userAgent?: string;
  readonly platform?: string;
  readonly maxTouchPoints?: number;
}

/** Installs the fake; an unknown command fails as the router answers names outside its table. */
export function installFakeShell(handlers: Record<string, Handler>, env: FakeEnv = {}): FakeShell {
  const calls: FakeShell['calls'] = [];
  const events = new EventTarget();
  vi.stubGlobal('location', { protocol: env.shell === false ? 'http:' : 'app:', search: '' });
  vi.stubGlobal('navigator', {
    userAgent: env.userAgent ?? 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15',
    platform: env.platform ?? 'Linux x86_64',
    maxTouchPoints: env.maxTouchPoints ?? 0,
    languages: ['en-US'],
  });
  vi.stubGlobal('addEventListener', events.addEventListener.bind(events));
  vi.stubGlobal('removeEventListener', events.removeEventListener.bind(events));
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const command = decodeURIComponent(new URL(url).pathname.slice(1));
    const body = init.body;
    const args = typeof body === 'string' ? JSON.parse(body) : body;
    calls.push({ command, args, ...(typeof body !== 'string' && { headers: { ...(init.headers as Record<string, string>) } }) });
    const handler = handlers[command];
    if (!handler) return new Response(`unknown command: ${command}`, { status: 404 });
    try {
      const answer = await handler(args);
      if (answer instanceof Uint8Array) return new Response(answer as Uint8Array<ArrayBuffer>, { headers: { [RAW_ANSWER_HEADER]: '1' } });
      return new Response(answer === undefined ? '' : JSON.stringify(answer));
    } catch (error) {
      return new Response(String(error instanceof Error ? error.message : error), { status: 500 });
    }
  });
  return {
    calls,
    emit: (event, payload) => events.dispatchEvent(new CustomEvent(SHELL_EVENT, { detail: { event, payload } })),
  };
}
