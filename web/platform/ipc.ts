// The page's side of the native shell: commands, events and presence.
//
// Commands travel as `fetch` POSTs to ipc://localhost/<command>. The body is
// the JSON text of the arguments, or raw bytes for the few commands that take
// the request itself (those set their own headers). The shell answers
//   - 2xx with the header `x-tessaline-raw: 1`: raw bytes (a Uint8Array here);
//   - other 2xx: JSON text (an empty body is null);
//   - any other status: the body is the command's error text, usually a short
//     code such as "documents.io" that doubles as a translation key.
// Events come from the shell as a window event "tessaline:event" whose detail
// is {event, payload}; `listen` filters them by name.
//
//   const files = await invoke<string[]>('opened_files');
//   const stop = listen<string[]>('open-files', (paths) => queue(paths));

/** The scheme the shell serves the page from; it marks the page as running inside the shell. */
export const APP_PROTOCOL = 'app:';
export const IPC_ORIGIN = 'ipc://localhost';
export const RAW_ANSWER_HEADER = 'x-tessaline-raw';
/** A raw byte body's length, so that the shell reads the body into one buffer of the right size. */
export const BODY_LENGTH_HEADER = 'x-tessaline-length';
export const SHELL_EVENT = 'tessaline:event';

/** A command's failure: the message is the native side's error text, unchanged. */
export class CommandError extends Error {
  override readonly name = 'CommandError';
  constructor(
    readonly command: string,
    readonly code: string,
  ) {
    super(code);
  }
}

/**
 * A request body that is sent as it stands instead of as JSON arguments. A
 * class of its own, so that arguments which merely have a "body" key (an
 * HTTP request's) still travel as JSON.
 */
export class RawRequest {
  constructor(
    readonly body: BodyInit,
    readonly headers: Record<string, string> = {},
  ) {}
}

export const ENVELOPE_CONTENT_TYPE = 'application/x-tessaline-envelope';

/**
 * Command arguments whose byte values travel apart from their JSON: the body
 * is the JSON text's length (4 bytes, little-endian), the JSON text with each
 * Uint8Array written as {"$bytes": [offset, length]}, then the bytes one
 * after the other. The shell decodes such a reference exactly as it decodes
 * a number array, so a command accepts either form; this one spares spelling
 * a large file out as numbers and parsing them back.
 *
 *   invoke('desktop_machine_export', envelopeRequest({ folder, files }));
 */
export function envelopeRequest(args: object): RawRequest {
  const parts: Uint8Array[] = [];
  let size = 0;
  const json = JSON.stringify(args, (_key, value: unknown) => {
    if (!(value instanceof Uint8Array)) return value;
    parts.push(value);
    size += value.byteLength;
    return { $bytes: [size - value.byteLength, value.byteLength] };
  });
  const text = new TextEncoder().encode(json);
  const body = new Uint8Array(4 + text.byteLength + size);
  new DataView(body.buffer).setUint32(0, text.byteLength, true);
  body.set(text, 4);
  let at = 4 + text.byteLength;
  for (const part of parts) {
    body.set(part, at);
    at += part.byteLength;
  }
  return new RawRequest(body, { 'Content-Type': ENVELOPE_CONTENT_TYPE });
}

/** The raw request's headers, with the body's length when the body is bytes. */
function withBodyLength({ body, headers }: RawRequest): Record<string, string> {
  const length = body instanceof ArrayBuffer || ArrayBuffer.isView(body) ? body.byteLength : body instanceof Blob ? body.size : null;
  return length === null ? headers : { ...headers, [BODY_LENGTH_HEADER]: String(length) };
}

/** Whether the page runs inside the native shell (and not in a plain browser). */
export function shellPresent(): boolean {
  return globalThis.location?.protocol === APP_PROTOCOL;
}

/**
 * Calls a native command. Resolves with its JSON answer or its raw bytes;
 * rejects with a CommandError carrying the native error text, or with the
 * fetch failure when the shell cannot be reached at all.
 */
export async function invoke<T = unknown>(command: string, args: object | RawRequest = {}): Promise<T> {
  const init: RequestInit =
    args instanceof RawRequest
      ? { method: 'POST', body: args.body, headers: withBodyLength(args) }
      : { method: 'POST', body: JSON.stringify(args), headers: { 'Content-Type': 'application/json' } };
  const response = await fetch(`${IPC_ORIGIN}/${command}`, init);
  if (!response.ok) throw new CommandError(command, await response.text());
  if (response.headers.get(RAW_ANSWER_HEADER)) return (await readRawAnswer(response)) as T;
  const text = await response.text();
  return (text === '' ? null : JSON.parse(text)) as T;
}

/**
 * A raw answer's bytes, read piece by piece as the shell hands them over:
 * WebKit then delivers each piece as it comes instead of gathering the whole
 * answer in one long task, so large answers leave the page's frames alone.
 * With the answer's length known, each piece goes straight into its place.
 */
async function readRawAnswer(response: Response): Promise<Uint8Array> {
  if (!response.body) return new Uint8Array(await response.arrayBuffer());
  const reader = response.body.getReader();
  const declared = response.headers.get('content-length');
  const length = declared === null ? NaN : Number(declared);
  let bytes = Number.isSafeInteger(length) && length >= 0 ? new Uint8Array(length) : null;
  // Without a length, or past a wrong one, the pieces are gathered and joined at the end.
  const pieces: Uint8Array[] = [];
  let size = 0;
  for (let read = await reader.read(); !read.done; read = await reader.read()) {
    const piece = read.value;
    if (bytes && size + piece.byteLength <= bytes.byteLength) bytes.set(piece, size);
    else {
      if (bytes) pieces.push(bytes.subarray(0, size));
      bytes = null;
      pieces.push(piece);
    }
    size += piece.byteLength;
  }
  if (bytes) return size === bytes.byteLength ? bytes : bytes.slice(0, size);
  return joined(pieces, size);
}

function joined(pieces: readonly Uint8Array[], size: number): Uint8Array {
  if (pieces.length === 1) return pieces[0]!;
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.byteLength;
  }
  return bytes;
}

/** Subscribes to one native event; answers the unsubscribe action. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  const onEvent = (e: Event) => {
    const detail = (e as CustomEvent<{ event?: unknown; payload?: unknown }>).detail;
    if (detail?.event === event) handler(detail.payload as T);
  };
  globalThis.addEventListener(SHELL_EVENT, onEvent);
  return () => globalThis.removeEventListener(SHELL_EVENT, onEvent);
}
