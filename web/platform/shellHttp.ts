// The shell HTTP client: HTTPS requests that the native side of the shell
// performs for the page (the http_fetch command), with certificate checks
// and without redirects. Its scope is the account service: the shell sends
// only URLs that begin with the account service base followed by "/", and
// refuses any other with "url not allowed: <url>".
//
// Aborting a request rejects it on the page at once; the native request is
// not stopped, it runs to its answer or its time limit, and that answer is
// dropped.
//
//   const answer = await shellFetch(`${ACCOUNT_SERVICE_BASE}/account.php`, { method: 'POST', body, signal });
//   if (answer.ok) use(await answer.json());
import { invoke } from './ipc';

/** The account service base: its HTTPS origin followed by "/licence", the same setting of the build as the native side's. */
export const ACCOUNT_SERVICE_BASE: string = __TESSALINE_ACCOUNT_SERVICE_BASE__;

export interface ShellFetchOptions {
  readonly method?: string;
  readonly headers?: HeadersInit;
  /** Text only: the shell sends the body as it stands. */
  readonly body?: string;
  readonly signal?: AbortSignal;
  // Taken for the form of fetch's options, with no effect: the shell sends
  // no cookies, keeps no cache and never follows a redirect (a redirect
  // comes back as the answer).
  readonly credentials?: RequestCredentials;
  readonly cache?: RequestCache;
  readonly redirect?: RequestRedirect;
}

/** The server's answer, whatever its status. */
export interface ShellResponse {
  readonly status: number;
  /** Status 200 to 299. */
  readonly ok: boolean;
  /** Lower-case names; repeated headers joined by ", ". */
  readonly headers: Readonly<Record<string, string>>;
  text(): Promise<string>;
  /** The body as JSON; rejects when it is not JSON. */
  json(): Promise<unknown>;
}

interface NativeAnswer {
  readonly status: number;
  readonly headers: Record<string, string>;
  readonly body: string;
}

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The request was aborted', 'AbortError');
}

/** The request's outcome, or a rejection as soon as the signal aborts. */
function untilAborted<T>(request: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return request;
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener('abort', onAbort, { once: true });
    request.then(resolve, reject).finally(() => signal.removeEventListener('abort', onAbort));
  });
}

/**
 * Sends one request through the shell. Rejects with the shell's error text
 * ("url not allowed: …", "http.failed" when no answer came) or, when the
 * signal aborts, with its reason.
 */
export async function shellFetch(url: string, options: ShellFetchOptions = {}): Promise<ShellResponse> {
  const { signal } = options;
  if (signal?.aborted) throw abortReason(signal);
  const request = invoke<NativeAnswer>('http_fetch', {
    url,
    method: options.method ?? 'GET',
    headers: Object.fromEntries(new Headers(options.headers)),
    ...(options.body !== undefined && { body: options.body }),
  });
  const answer = await untilAborted(request, signal);
  const headers: Record<string, string> = {};
  for (const [name, value] of Object.entries(answer.headers)) {
    const key = name.toLowerCase();
    headers[key] = key in headers ? `${headers[key]}, ${value}` : value;
  }
  return {
    status: answer.status,
    ok: answer.status >= 200 && answer.status <= 299,
    headers,
    text: async () => answer.body,
    json: async () => JSON.parse(answer.body) as unknown,
  };
}
