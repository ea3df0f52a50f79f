// The fingerprint of the terms of use that a stored acceptance refers to.
//
// FNV-1a over the text's UTF-16 code units (each whole 16-bit unit, not its
// bytes), answered as eight lower-case hex digits. A changed German text
// gives another fingerprint, so everyone is asked to accept it again.
//
//   termsHash('');  // '811c9dc5'

const OFFSET_BASIS = 2166136261;
const PRIME = 16777619;

export function termsHash(text: string): string {
  let hash = OFFSET_BASIS;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    // Math.imul keeps the product exact modulo 2^32, where a plain * loses bits.
    hash = Math.imul(hash, PRIME) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}
