// Byte conventions between the page and the native shells.
//
// Desktop and tablet-bridge commands take bytes as JSON arrays of numbers and
// answer raw results as buffers (or, from some shells, number arrays). The
// Android plugin takes and answers standard Base64 text.

/** File data given as bytes or as text (written as UTF-8). */
export function toBytes(data: Uint8Array | string): Uint8Array {
  return typeof data === 'string' ? new TextEncoder().encode(data) : data;
}

/** Bytes as the JSON number array a command argument carries. */
export function byteArgument(data: Uint8Array): number[] {
  return Array.from(data);
}

/** A raw answer as a byte array, whether it came as a buffer, a view or a number array. */
export function answerBytes(answer: unknown): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new TypeError('the native answer holds no bytes');
}

const SLICE = 16_384;

/** Standard Base64 of `bytes`, built in slices so that large files do not overflow the call stack. */
export function base64Bytes(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += SLICE) binary += String.fromCharCode(...bytes.subarray(i, i + SLICE));
  return btoa(binary);
}

export function decodeBytes(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export interface Sidecar {
  readonly ext: string;
  readonly data: Uint8Array;
}
export interface NamedFile {
  readonly name: string;
  readonly data: Uint8Array;
  readonly sidecars?: readonly Sidecar[];
}

/** Companions in the Android plugin's form: Base64 data. */
export const packSidecars = (sidecars: readonly Sidecar[] = []) => sidecars.map((s) => ({ ext: s.ext, data: base64Bytes(s.data) }));

/** Files in the Android plugin's form: every byte field as Base64. */
export const packFiles = (files: readonly NamedFile[]) => files.map((f) => ({ name: f.name, data: base64Bytes(f.data), sidecars: packSidecars(f.sidecars) }));

/** Companions in the desktop commands' form: number arrays. */
export const commandSidecars = (sidecars: readonly Sidecar[] = []) => sidecars.map((s) => ({ ext: s.ext, data: byteArgument(s.data) }));

/** Files in the desktop commands' form: every byte field as a number array. */
export const commandFiles = (files: readonly NamedFile[]) =>
  files.map((f) => ({ name: f.name, data: byteArgument(f.data), sidecars: commandSidecars(f.sidecars) }));
