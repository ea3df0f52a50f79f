// The page's document pipeline in the real application: the page's own save
// and decode code, bundled from web/document/files/documentFiles.ts and run inside
// the webview, against the native document commands and the disk.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { isolatedEnvironment, launch, repo } from './harness.mjs';

const webRequire = createRequire(join(repo, 'web/package.json'));
const { build } = await import(pathToFileURL(webRequire.resolve('vite')).href);

/** The pipeline module as one script that puts its exports on window.__documents. */
async function pipelineScript() {
  const output = await build({
    configFile: false,
    root: join(repo, 'web'),
    logLevel: 'warn',
    build: {
      write: false,
      minify: false,
      target: 'es2022',
      lib: { entry: join(repo, 'web/document/files/documentFiles.ts'), formats: ['iife'], name: '__documents', fileName: 'documents' },
    },
  });
  return [output].flat()[0].output[0].code;
}

const project = JSON.stringify({ kind: 'tessaline-project', version: 1, project: { designName: 'Rose', objects: [], palette: [] } });

let isolated;
let session;
let designs;

/** Lists the prepared documents the native side still holds. */
function preparedDocuments() {
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (dir.endsWith('protected-documents')) found.push(entry.name);
    }
  };
  walk(isolated.env.XDG_CACHE_HOME);
  return found;
}

/** Runs `body` in the page with the pipeline loaded; records the document commands the page sends. */
function inPage(body, ...values) {
  return session.script(
    `const done = arguments[arguments.length - 1];
     const commands = window.__commands ??= [];
     if (!window.__fetchLogged) {
       const send = window.fetch.bind(window);
       window.fetch = (url, init) => {
         // The page's session recovery and account state send commands of
         // their own at times of their own; only the pipeline's commands (the
         // documents family and the opened file's read) are the test's.
         const command = String(url).startsWith('ipc://') ? new URL(url).pathname.slice(1) : '';
         if (/^(document_|read_opened_file$)/.test(command)) commands.push(command);
         return send(url, init);
       };
       window.__fetchLogged = true;
     }
     commands.length = 0;
     const args = Array.from(arguments).slice(0, -1);
     (async (docs, ...args) => { ${body} })(window.__documents, ...args)
       .then((value) => done({ value, commands: [...commands] }))
       // (Not under the key "error": the WebDriver client takes an answer with one for its own failure.)
       .catch((e) => done({ failure: { type: e.name, code: e.code ?? null, text: e.message }, commands: [...commands] }));`,
    ...values,
  );
}

before(async () => {
  isolated = isolatedEnvironment();
  designs = join(isolated.home, 'designs');
  mkdirSync(designs);
  session = await launch({ env: isolated.env });
  const script = await pipelineScript();
  await session.script(`${script}; window.__documents = __documents; arguments[arguments.length - 1]();`);
});

after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

/** Hands a file to the running application as a file manager would, which makes its path known. */
async function openFromDesktop(path) {
  const call = spawnSync(
    'gdbus',
    [
      'call',
      '--session',
      '--dest',
      'com.harlowen.tessaline',
      '--object-path',
      '/com/harlowen/tessaline',
      '--method',
      'org.freedesktop.Application.Open',
      `['file://${path}']`,
      '{}',
    ],
    { env: isolated.env, timeout: 15_000 },
  );
  assert.equal(call.status, 0, String(call.stderr));
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    const opened = await session.invoke('opened_files');
    if (opened.body.includes(path)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${path} was not handed over`);
}

const decodeFile = (path) =>
  inPage(
    `const read = await fetch('ipc://localhost/read_opened_file', { method: 'POST', body: JSON.stringify({ path: args[0] }) });
          return docs.decodeDocumentBytes(new Uint8Array(await read.arrayBuffer()));`,
    path,
  );

test('a plain project and the sealed file its save writes decode to the same text', async () => {
  const path = join(designs, 'Rose.kiv');
  writeFileSync(path, `\ufeff${project}`);
  await openFromDesktop(path);
  const plain = await decodeFile(path);
  assert.equal(plain.value, project);
  assert.deepEqual(plain.commands, ['read_opened_file']);

  const saved = await inPage(`return docs.saveProtectedDocument('project', args[0], null, 'Rose.kiv', args[1], 'project:e2e', false);`, project, path);
  assert.deepEqual(saved, { value: path, commands: ['document_prepare', 'document_publish', 'document_discard'] });
  assert.deepEqual([...readFileSync(path).subarray(0, 8)], [...Buffer.from('RIZODU1\0', 'latin1')]);
  assert.deepEqual(preparedDocuments(), []);

  const sealed = await decodeFile(path);
  assert.equal(sealed.value, project);
  assert.deepEqual(sealed.commands, ['read_opened_file', 'document_decode']);
});

test('a refused publication reaches the caller translated and the prepared document is still discarded', async () => {
  const path = join(designs, 'Tulip.kiv');
  writeFileSync(path, project);
  await openFromDesktop(path);
  // A name with another extension than the document's kind is refused.
  const refused = await inPage(`return docs.saveProtectedDocument('project', args[0], null, 'Tulip.txt', args[1], 'project:e2e2', false);`, project, path);
  assert.deepEqual(refused.failure, { type: 'ProtectedDocumentError', code: 'documents.invalid', text: 'This is not a valid Tessaline document.' });
  assert.deepEqual(refused.commands, ['document_prepare', 'document_publish', 'document_discard']);
  assert.equal(readFileSync(path, 'utf8'), project);
  assert.deepEqual(preparedDocuments(), []);

  // The container's magic alone, without the rest of a container.
  const broken = await inPage(`return docs.decodeDocumentBytes(new TextEncoder().encode('RIZODU1\\0'));`);
  assert.equal(broken.failure?.code, 'documents.invalid');
});
