// References to documents kept by a tablet's document service.
//
// A reference is "kiv-document://<id>/<name>" ("android-document://" on
// Android), the id made of letters, digits and hyphens, the name one file-name
// component without slashes or control characters.

const REFERENCE = /^(kiv|android)-document:\/\/[A-Za-z0-9-]+\/[^/\\\u0000-\u001f]+$/;

export const DOCUMENT_REFERENCE_PREFIX = 'kiv-document://';

export function isDocumentReference(text: string): boolean {
  return REFERENCE.test(text);
}

/** The scheme and document id of a reference (the part its companions share); other texts unchanged. */
export function referenceRoot(text: string): string {
  return isDocumentReference(text) ? text.split('/').slice(0, 3).join('/') : text;
}
