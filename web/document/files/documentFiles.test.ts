import { afterEach, describe, expect, it, vi } from 'vitest';
import { base64Bytes, decodeBytes } from '../../platform/bytes';
import { installFakeShell, type Handler } from '../../platform/testing/fakeShell';
import { callDocumentCommand, decodeDocumentBytes, ProtectedDocumentError, saveProtectedDocument } from './documentFiles';

afterEach(() => vi.unstubAllGlobals());

const utf8 = (text: string) => new TextEncoder().encode(text);
const MAGIC = [0x52, 0x49, 0x5a, 0x4f, 0x44, 0x55, 0x31, 0x00];
const sealed = Uint8Array.from([...MAGIC, 1, 0, 0, 0, 9, 9, 9]);

/**
 * A native side for saves: prepare hands out ids, publish writes to the
 * known path or, without one, to the next answer of the save dialog (null
 * cancels), and every call is recorded.
 */
function nativeDocuments(dialog: (string | null)[], overrides: Record<string, Handler> = {}) {
  let prepared = 0;
  const written: string[] = [];
  const shell = installFakeShell({
    document_prepare: ({ kind }) => ({ documentId: `doc-${++prepared}`, byteLength: 100, kind }),
    document_publish: ({ knownPath }) => {
      const path = knownPath ?? dialog.shift() ?? null;
      if (path === null) return null;
      written.push(path);
      return { path };
    },
    document_discard: () => null,
    ...overrides,
  });
  const commands = () => shell.calls.map((c) => c.command.replace('document_', ''));
  return { shell, written, commands };
}

describe('decoding document files', () => {
  it('answers plain JSON without its byte-order marks, also outside the shell', async () => {
    installFakeShell({}, { shell: false });
    expect(await decodeDocumentBytes(utf8('\ufeff\ufeff{"kind":"x"}'))).toBe('{"kind":"x"}');
    expect(await decodeDocumentBytes(Uint8Array.from([0x7b, 0xff, 0x7d]))).toBe('{\ufffd}');
  });

  it('sends a sealed container to the native side as Base64 and answers its body as text', async () => {
    const shell = installFakeShell({ document_decode: () => utf8('\ufeff{"kind":"tessaline-project"}') });
    expect(await decodeDocumentBytes(sealed)).toBe('{"kind":"tessaline-project"}');
    expect(shell.calls).toEqual([{ command: 'document_decode', args: { data: base64Bytes(sealed) } }]);
    expect(decodeBytes(shell.calls[0]!.args.data)).toEqual(sealed);
  });

  // The sealed container begins with its own magic; a file that only begins
  // with the document family's name is no container and is read as text.
  it('tells sealed files by the container magic', async () => {
    const shell = installFakeShell({});
    expect(await decodeDocumentBytes(utf8('KIVDOC01{}'))).toBe('KIVDOC01{}');
    expect(shell.calls).toEqual([]);
  });

  it('fails on a sealed file outside the shell and passes native failures on translated', async () => {
    installFakeShell({}, { shell: false });
    await expect(decodeDocumentBytes(sealed)).rejects.toMatchObject({ name: 'ProtectedDocumentError', code: 'documents.nativeRequired' });
    installFakeShell({
      document_decode: () => {
        throw 'documents.invalid';
      },
    });
    const failure = decodeDocumentBytes(sealed);
    await expect(failure).rejects.toBeInstanceOf(ProtectedDocumentError);
    await expect(failure).rejects.toMatchObject({ code: 'documents.invalid', message: 'This is not a valid Tessaline document.' });
  });

  it('keeps a code of another family but shows the message of documents.io', async () => {
    installFakeShell({
      probe: () => {
        throw 'iosDocuments.error.unavailable';
      },
    });
    await expect(callDocumentCommand('probe', {})).rejects.toMatchObject({
      code: 'iosDocuments.error.unavailable',
      message: 'The document could not be read or fully saved. Please try again.',
    });
  });
});

describe('saving documents', () => {
  it('prepares, publishes to the chosen file and always discards', async () => {
    const native = nativeDocuments(['/home/u/Rose.kiv']);
    const saved = await saveProtectedDocument('project', '{"kind":"p"}', 'data:image/png;base64,AA==', 'Rose.kiv', null, 'project:t1', false);
    expect(saved).toBe('/home/u/Rose.kiv');
    expect(native.shell.calls).toEqual([
      { command: 'document_prepare', args: { kind: 'project', json: '{"kind":"p"}', preview: 'data:image/png;base64,AA==' } },
      { command: 'document_publish', args: { documentId: 'doc-1', name: 'Rose.kiv', knownPath: null, targetId: null } },
      { command: 'document_discard', args: { documentId: 'doc-1' } },
    ]);
  });

  it('runs a second save of a tab after the first, into the file the first created', async () => {
    const native = nativeDocuments(['/home/u/Rose.kiv']);
    const first = saveProtectedDocument('project', '{}', null, 'Rose.kiv', null, 'project:t2', false);
    const second = saveProtectedDocument('project', '{}', null, 'Rose.kiv', null, 'project:t2', false);
    expect(await Promise.all([first, second])).toEqual(['/home/u/Rose.kiv', '/home/u/Rose.kiv']);
    expect(native.commands()).toEqual(['prepare', 'publish', 'discard', 'prepare', 'publish', 'discard']);
    expect(native.shell.calls[4]!.args.knownPath).toBe('/home/u/Rose.kiv');
  });

  it('asks for a place on save as, even with a known path', async () => {
    const native = nativeDocuments(['/home/u/Copy.kiv']);
    expect(await saveProtectedDocument('project', '{}', null, 'Copy.kiv', '/home/u/Rose.kiv', 'project:t3', true)).toBe('/home/u/Copy.kiv');
    expect(native.shell.calls[1]!.args.knownPath).toBeNull();
  });

  it('retries a refused known path once through the dialog; cancelling it answers null and still discards', async () => {
    const refuse: Handler = ({ knownPath }) => {
      if (knownPath) throw 'documents.access';
      return null;
    };
    const native = nativeDocuments([], { document_publish: refuse });
    expect(await saveProtectedDocument('stitch', '{}', null, 'Rose.tessal', '/gone/Rose.tessal', 'stitch:t4', false)).toBeNull();
    expect(native.commands()).toEqual(['prepare', 'publish', 'publish', 'discard']);
    expect(native.shell.calls.filter((c) => c.command === 'document_publish').map((c) => c.args.knownPath)).toEqual(['/gone/Rose.tessal', null]);
  });

  it('does not retry other failures, passes them on translated and still discards', async () => {
    const native = nativeDocuments([], {
      document_publish: () => {
        throw 'documents.invalid';
      },
      document_discard: () => {
        throw 'documents.io';
      },
    });
    const failure = saveProtectedDocument('project', '{}', null, 'Rose.txt', '/home/u/Rose.kiv', 'project:t5', false);
    await expect(failure).rejects.toMatchObject({ code: 'documents.invalid', message: 'This is not a valid Tessaline document.' });
    expect(native.commands()).toEqual(['prepare', 'publish', 'discard']);
  });

  it('has nothing to discard when preparing fails, and a failed save does not hold up the next', async () => {
    let fail = true;
    const native = nativeDocuments(['/home/u/Rose.kiv'], {
      document_prepare: () => {
        if (fail) throw 'documents.tooLarge';
        return { documentId: 'doc-9' };
      },
    });
    const first = saveProtectedDocument('project', '{}', null, 'Rose.kiv', null, 'project:t6', false);
    await expect(first).rejects.toMatchObject({ code: 'documents.tooLarge' });
    fail = false;
    expect(await saveProtectedDocument('project', '{}', null, 'Rose.kiv', null, 'project:t6', false)).toBe('/home/u/Rose.kiv');
    expect(native.commands()).toEqual(['prepare', 'prepare', 'publish', 'discard']);
  });

  it('fails with documents.io when the publication names no file', async () => {
    nativeDocuments([], { document_publish: () => ({}) });
    await expect(saveProtectedDocument('project', '{}', null, 'Rose.kiv', null, 'project:t7', false)).rejects.toMatchObject({ code: 'documents.io' });
  });

  it('on an iPad saves to a chosen target and asks the bridge to rename a known file that kept its old name', async () => {
    const IPAD = { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', platform: 'MacIntel', maxTouchPoints: 5 };
    const shell = installFakeShell(
      {
        ios_document: ({ request }) =>
          request.action === 'chooseTarget' ? { targetId: 'target-1', displayPath: 'iCloud/Rose.kiv' } : { reference: 'kiv-document://d/Tulip.kiv' },
        document_prepare: () => ({ documentId: 'doc-1' }),
        document_publish: ({ knownPath, targetId }) => ({ reference: knownPath ?? `kiv-document://d/${targetId}.kiv`, displayPath: 'iCloud/Rose.kiv' }),
        document_discard: () => null,
      },
      IPAD,
    );
    expect(await saveProtectedDocument('project', '{}', null, 'Rose.kiv', null, 'project:t9', false)).toBe('kiv-document://d/target-1.kiv');
    expect(shell.calls[2]!.args).toMatchObject({ knownPath: null, targetId: 'target-1' });
    expect(await saveProtectedDocument('project', '{}', null, 'Tulip.kiv', 'kiv-document://d/Rose.kiv', 'project:t10', false)).toBe(
      'kiv-document://d/Tulip.kiv',
    );
    expect(shell.calls.at(-2)!.args.request).toEqual({ action: 'rename', reference: 'kiv-document://d/Rose.kiv', name: 'Tulip.kiv' });
  });

  it('refuses outside the shell', async () => {
    installFakeShell({}, { shell: false });
    await expect(saveProtectedDocument('project', '{}', null, 'Rose.kiv', null, 'project:t8', false)).rejects.toMatchObject({
      code: 'documents.nativeRequired',
    });
  });
});
