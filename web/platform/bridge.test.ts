import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  copyIntoDocuments,
  deleteKnownFile,
  exportFileNative,
  listDocuments,
  onOpenedFiles,
  printFileNative,
  readDocumentPreview,
  readOpenedFile,
  renameKnownFile,
  writeKnownFile,
} from './bridge';
import { answerBytes, base64Bytes, decodeBytes } from './bytes';
import { isDocumentReference, referenceRoot } from './documentReference';
import { CommandError, ENVELOPE_CONTENT_TYPE, envelopeRequest, invoke, RAW_ANSWER_HEADER } from './ipc';
import { isIPad, isMac, isTablet, type PlatformEnv } from './platform';
import { saveToTabletTarget, TabletBridgeError, writeTabletDocument } from './tabletBridge';
import { installFakeShell } from './testing/fakeShell';

afterEach(() => vi.unstubAllGlobals());

const IPAD = { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', platform: 'MacIntel', maxTouchPoints: 5 };
const settle = () => new Promise((r) => setTimeout(r, 0));

describe('commands', () => {
  it('posts JSON arguments and answers JSON, raw bytes and null', async () => {
    const shell = installFakeShell({
      list_documents: () => [{ name: 'a.kiv' }],
      read_opened_file: () => new Uint8Array([1, 2, 255]),
      document_discard: () => undefined,
    });
    expect(await invoke('list_documents')).toEqual([{ name: 'a.kiv' }]);
    expect(await readOpenedFile('/x/a.dst')).toEqual(new Uint8Array([1, 2, 255]));
    expect(await invoke('document_discard', { documentId: 'd1' })).toBeNull();
    expect(shell.calls.map((c) => c.args)).toEqual([{}, { path: '/x/a.dst' }, { documentId: 'd1' }]);
  });

  it('rejects with the native error text as message and code, which is a translation key', async () => {
    installFakeShell({
      export_file: (args) => {
        throw args.sidecars.length > 0 ? 'publication.invalid' : 'documents.io';
      },
    });
    const failure = exportFileNative('a.dst', new Uint8Array([1]), [{ ext: 'inf', data: new Uint8Array([2]) }]);
    await expect(failure).rejects.toBeInstanceOf(CommandError);
    await expect(failure).rejects.toMatchObject({ code: 'publication.invalid', message: 'publication.invalid', command: 'export_file' });
  });

  it('sends a single file as the raw request body, its name percent-encoded and its length in headers', async () => {
    const raw = { 'Content-Type': 'application/octet-stream' };
    const shell = installFakeShell({ export_file: () => '/home/u/a.svg', print_file: () => undefined });
    expect(await exportFileNative('Blatt ä.svg', 'ä<')).toBe('/home/u/a.svg');
    await printFileNative('Blatt.pdf', new Uint8Array([37, 80]));
    expect(shell.calls.map(({ command, args, headers }) => [command, Array.from(args as Uint8Array), headers])).toEqual([
      ['export_file', [0xc3, 0xa4, 0x3c], { ...raw, 'x-tessaline-name': 'Blatt%20%C3%A4.svg', 'x-tessaline-length': '3' }],
      ['print_file', [37, 80], { ...raw, 'x-tessaline-name': 'Blatt.pdf', 'x-tessaline-length': '2' }],
    ]);
  });

  // The shell declares the length of its answers; a missing or wrong one must not lose or invent bytes.
  it.each([
    ['the declared length', '3'],
    ['no length', null],
    ['too short a length', '2'],
    ['too long a length', '5'],
  ])('reads a raw answer that arrives in pieces as one byte array, with %s', async (_name, length) => {
    const pieces = [new Uint8Array([1, 2]), new Uint8Array([]), new Uint8Array([3])];
    const body = new ReadableStream({
      start(controller) {
        for (const p of pieces) controller.enqueue(p);
        controller.close();
      },
    });
    const headers: Record<string, string> = { [RAW_ANSWER_HEADER]: '1', ...(length !== null && { 'content-length': length }) };
    vi.stubGlobal('fetch', async () => new Response(body, { headers }));
    expect(await invoke('read_opened_file', { path: '/a' })).toEqual(new Uint8Array([1, 2, 3]));
  });

  it('answers false and null for the operations this desktop has no command for', async () => {
    installFakeShell({});
    expect(await writeKnownFile('/x/a.kiv', new Uint8Array([1]))).toBe(false);
    expect(await copyIntoDocuments('/x/a.kiv')).toBeNull();
  });

  it('answers the empty results outside the shell without calling anything', async () => {
    const shell = installFakeShell({}, { shell: false });
    const handler = vi.fn();
    expect(await listDocuments()).toEqual([]);
    expect(await readDocumentPreview('/a')).toBeNull();
    expect(await renameKnownFile('/a', 'b')).toBeNull();
    expect(await deleteKnownFile('/a')).toBe(false);
    expect(await writeKnownFile('/a', new Uint8Array())).toBe(false);
    await onOpenedFiles(handler);
    shell.emit('open-files', ['/a.dst']);
    await settle();
    expect(handler).not.toHaveBeenCalled();
    expect(shell.calls).toEqual([]);
  });
});

describe('byte conventions', () => {
  it('turns buffers, views and number arrays into byte arrays', () => {
    expect(answerBytes([7, 8])).toEqual(new Uint8Array([7, 8]));
    expect(answerBytes(new Uint8Array([1, 2, 3]).buffer)).toEqual(new Uint8Array([1, 2, 3]));
    expect(answerBytes(new DataView(new Uint8Array([1, 2, 3]).buffer, 1))).toEqual(new Uint8Array([2, 3]));
    expect(() => answerBytes({})).toThrow(TypeError);
  });

  it('round-trips Base64 across the slice size', () => {
    const bytes = Uint8Array.from({ length: 16_384 + 3 }, (_, i) => (i * 31) & 255);
    expect(base64Bytes(new Uint8Array([0xff, 0, 0x41]))).toBe('/wBB');
    // Compared as buffers: an element-wise deep comparison is slow on a loaded machine.
    expect(Buffer.from(decodeBytes(base64Bytes(bytes))).equals(Buffer.from(bytes))).toBe(true);
  });

  it('packs byte values apart from their JSON in an envelope, each reference naming its span', () => {
    const request = envelopeRequest({
      folder: true,
      files: [
        { name: 'a.exp', data: new Uint8Array([1, 2, 3]), sidecars: [{ ext: 'inf', data: new Uint8Array([9]) }] },
        { name: 'e', data: new Uint8Array() },
      ],
    });
    expect(request.headers['Content-Type']).toBe(ENVELOPE_CONTENT_TYPE);
    const body = request.body as Uint8Array;
    const length = new DataView(body.buffer).getUint32(0, true);
    const args = JSON.parse(new TextDecoder().decode(body.subarray(4, 4 + length)));
    expect(args).toEqual({
      folder: true,
      files: [
        { name: 'a.exp', data: { $bytes: [0, 3] }, sidecars: [{ ext: 'inf', data: { $bytes: [3, 1] } }] },
        { name: 'e', data: { $bytes: [4, 0] } },
      ],
    });
    expect(Array.from(body.subarray(4 + length))).toEqual([1, 2, 3, 9]);
  });
});

describe('opened files', () => {
  it('drains the queue at once, then once per event, one drain after the other', async () => {
    const queue = [['/a.dst'], [], ['/b.kiv'], []];
    let running = 0;
    let overlapped = false;
    const shell = installFakeShell({
      opened_files: async () => {
        overlapped ||= running > 0;
        running++;
        await settle();
        running--;
        return queue.shift() ?? [];
      },
    });
    const handled: string[][] = [];
    const stop = await onOpenedFiles((paths) => handled.push(paths));
    expect(handled).toEqual([['/a.dst']]);
    shell.emit('open-files');
    shell.emit('open-files');
    await vi.waitFor(() => expect(queue).toHaveLength(1));
    expect(handled).toEqual([['/a.dst'], ['/b.kiv']]);
    expect(overlapped).toBe(false);
    stop();
    shell.emit('open-files');
    await settle();
    expect(shell.calls).toHaveLength(3);
  });

  it('throws the first drain failure to the subscriber and stops listening', async () => {
    const shell = installFakeShell({
      opened_files: () => {
        throw 'documents.io';
      },
    });
    await expect(onOpenedFiles(() => undefined)).rejects.toThrow('documents.io');
    shell.emit('open-files');
    await settle();
    expect(shell.calls).toHaveLength(1);
  });
});

describe('platform tests', () => {
  const env = (over: Partial<PlatformEnv>): PlatformEnv => ({ userAgent: '', platform: '', maxTouchPoints: 0, coarsePointer: false, shell: true, ...over });
  it.each([
    { name: 'MacIntel without touch is a Mac', env: env({ platform: 'MacIntel' }), mac: true, ipad: false },
    { name: 'MacIntel with five touch points is an iPad', env: env({ platform: 'MacIntel', maxTouchPoints: 5 }), mac: false, ipad: true },
    { name: 'iPhone user agent', env: env({ userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)' }), mac: false, ipad: true },
    { name: 'Android is never an iPad', env: env({ userAgent: 'Mozilla/5.0 (Linux; ANDROID 14) iPad', maxTouchPoints: 5 }), mac: false, ipad: false },
    { name: 'Linux desktop', env: env({ platform: 'Linux x86_64' }), mac: false, ipad: false },
  ])('$name', ({ env: e, mac, ipad }) => {
    expect([isMac(e), isIPad(e)]).toEqual([mac, ipad]);
    expect(isTablet(e)).toBe(ipad || /android/i.test(e.userAgent));
  });
});

describe('tablet documents', () => {
  it.each([
    ['kiv-document://A-1/Rose.kiv', true, 'kiv-document://A-1'],
    ['android-document://abc/Rose.tessal', true, 'android-document://abc'],
    ['kiv-document://abc/', false, 'kiv-document://abc/'],
    ['kiv-document://abc/sub/Rose.kiv', false, 'kiv-document://abc/sub/Rose.kiv'],
    ['kiv-document://a_b/Rose.kiv', false, 'kiv-document://a_b/Rose.kiv'],
    ['/home/u/Rose.kiv', false, '/home/u/Rose.kiv'],
  ])('%s', (text, valid, root) => {
    expect(isDocumentReference(text)).toBe(valid);
    expect(referenceRoot(text)).toBe(root);
  });

  it('saves one project file as a project, several files as an export, with companion names', async () => {
    const kinds: string[] = [];
    const names: string[][] = [];
    installFakeShell(
      {
        ios_document: ({ request }) => (kinds.push(request.kind), names.push(request.names), { targetId: 't1' }),
        ios_save_files: () => ({ displayPath: 'On My iPad → Tessaline', count: 1 }),
      },
      IPAD,
    );
    const file = (name: string) => ({ name, data: new Uint8Array([1]) });
    await saveToTabletTarget([file('Rose.KIV')]);
    await saveToTabletTarget([file('a.kiv'), { ...file('b.exp'), sidecars: [{ ext: 'inf', data: new Uint8Array() }] }]);
    expect(kinds).toEqual(['project', 'export']);
    expect(names[1]).toEqual(['a.kiv', 'b.exp', 'b.inf']);
  });

  it('sends writes to one document in order even when the first fails, as bridge errors', async () => {
    const order: string[] = [];
    installFakeShell(
      {
        ios_write_document: async ({ data }) => {
          await settle();
          order.push(String(data[0]));
          if (data[0] === 1) throw 'iosDocuments.error.access';
          return true;
        },
      },
      IPAD,
    );
    const first = writeTabletDocument('kiv-document://d1/a.kiv', new Uint8Array([1]));
    const second = writeTabletDocument('kiv-document://d1/a.inf', new Uint8Array([2]));
    await expect(first).rejects.toMatchObject({ code: 'iosDocuments.error.access' });
    await expect(first).rejects.toBeInstanceOf(TabletBridgeError);
    await expect(second).resolves.toBe(true);
    expect(order).toEqual(['1', '2']);
  });
});
