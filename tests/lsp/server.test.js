// End to end with a real client library: spawns the built blockcfg-lsp
// (BLOCKCFG_LSP, or build/blockcfg-lsp), opens a document, changes it in
// small edits, and checks every feature the server announces: the last test
// fails where a capability of initialize's answer was exercised by none.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { spawn } = require('node:child_process');
const rpc = require('vscode-jsonrpc/node');
const lsp = require('vscode-languageserver-protocol');

const serverPath = process.env.BLOCKCFG_LSP || path.join(__dirname, '..', '..', 'build', 'blockcfg-lsp');
const uri = 'file:///work/menu.src';

// The methods the tests sent, and the capabilities the server announced.
const exercised = new Set();
const announced = new Set();

function start() {
  const child = spawn(serverPath, ['--stdio'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createMessageConnection(new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin));
  for (const send of ['sendRequest', 'sendNotification']) {
    const sent = connection[send].bind(connection);
    connection[send] = (type, ...rest) => {
      exercised.add(typeof type === 'string' ? type : type.method);
      return sent(type, ...rest);
    };
  }
  const published = [];
  const waiters = [];
  connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => {
    published.push(params);
    while (waiters.length) waiters.shift()(params);
  });
  connection.listen();
  const next = () => new Promise((resolve) => waiters.push(resolve));
  return { child, connection, published, next };
}

async function initialize(session) {
  const result = await session.connection.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid, rootUri: null,
    capabilities: { general: { positionEncodings: ['utf-16'] } },
  });
  session.connection.sendNotification(lsp.InitializedNotification.type, {});
  for (const capability of Object.keys(result.capabilities)) announced.add(capability);
  return result;
}

async function open(session, text) {
  const diagnostics = session.next();
  session.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'blockcfg', version: 1, text },
  });
  return (await diagnostics).diagnostics;
}

let version = 1;
async function edit(session, changes) {
  const diagnostics = session.next();
  session.connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: ++version }, contentChanges: changes,
  });
  return (await diagnostics).diagnostics;
}

async function stop(session) {
  await session.connection.sendRequest(lsp.ShutdownRequest.type);
  const exited = new Promise((resolve) => session.child.on('exit', resolve));
  session.connection.sendNotification(lsp.ExitNotification.type);
  assert.strictEqual(await exited, 0);
  session.connection.dispose();
}

const range = (line, from, to) => ({ start: { line, character: from }, end: { line, character: to } });

// Applies text edits to a text, last first, so that positions stay true.
function applyEdits(text, edits) {
  const lines = text.split('\n');
  const offset = (p) => lines.slice(0, p.line).reduce((n, l) => n + l.length + 1, 0) + p.character;
  const sorted = [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start));
  for (const e of sorted) text = text.slice(0, offset(e.range.start)) + e.newText + text.slice(offset(e.range.end));
  return text;
}

const script = [
  'function menu(key)',
  '{',
  '  sp_sc_flow_if "$key" == "1"',
  '  {',
  '    echo "one"',
  '  }',
  '  else',
  '  {',
  '    sp_sc_flow_while busy',
  '    {',
  '      wait',
  '    }',
  '  }',
  '}',
  '',
].join('\n');

test('a session: diagnostics while typing, symbols, hover, folding', async () => {
  const session = start();
  const init = await initialize(session);
  assert.strictEqual(init.capabilities.textDocumentSync.change, lsp.TextDocumentSyncKind.Incremental);
  assert.deepStrictEqual(await open(session, script), []);

  // Typing a space after the closing brace on line 5 makes it a statement.
  let diagnostics = await edit(session, [{ range: range(5, 3, 3), text: ' ' }]);
  assert.ok(diagnostics.some((d) => d.code === 'brace-statement' && d.range.start.line === 5), JSON.stringify(diagnostics));
  // Taking it back clears it.
  diagnostics = await edit(session, [{ range: range(5, 3, 4), text: '' }]);
  assert.deepStrictEqual(diagnostics, []);
  // An empty line before else detaches it; the note points at the line.
  diagnostics = await edit(session, [{ range: range(6, 0, 0), text: '\n' }]);
  const detached = diagnostics.find((d) => d.code === 'detached-else');
  assert.ok(detached, JSON.stringify(diagnostics));
  assert.strictEqual(detached.range.start.line, 7);
  assert.strictEqual(detached.relatedInformation[0].location.range.start.line, 6);
  diagnostics = await edit(session, [{ range: { start: { line: 6, character: 0 }, end: { line: 7, character: 0 } }, text: '' }]);
  assert.deepStrictEqual(diagnostics, []);

  const symbols = await session.connection.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri } });
  assert.strictEqual(symbols[0].name, 'menu');
  assert.deepStrictEqual(symbols[0].children.map((s) => s.name), ['menu_1', 'menu_2']);
  assert.strictEqual(symbols[0].children[1].children[0].name, 'menu_2_1');
  assert.strictEqual(symbols[0].children[1].children[0].detail, 'sp_sc_flow_while busy');

  const hover = await session.connection.sendRequest(lsp.HoverRequest.type,
    { textDocument: { uri }, position: { line: 8, character: 6 } });
  assert.match(hover.contents.value, /console variable `menu_2_1`/);
  assert.match(hover.contents.value, /sp_sc_cvar_append menu_2_1 "wait"/);

  const folds = await session.connection.sendRequest(lsp.FoldingRangeRequest.type, { textDocument: { uri } });
  assert.deepStrictEqual(folds.map((f) => [f.startLine, f.endLine]).sort(), [[0, 13], [2, 5], [6, 12], [8, 11]].sort());
  await stop(session);
});

const fixes = [
  ['an empty line that detaches else', 'function f\n{\n  sp_sc_flow_if a\n  {\n  }\n\n  else\n  {\n  }\n}\n', 6, 'detached-else'],
  ['} else { on one line', 'function f\n{\n  sp_sc_flow_if a\n  {\n    x\n  } else {\n    y\n  }\n}\n', 5, 'brace-statement'],
  ['a tab before a brace', 'function f\n{\n  sp_sc_flow_if a\n  {\n    x\n\t}\n}\n}\n', 5, 'brace-statement'],
  ['a keyword without its space', 'function f\n{\n  sp_sc_flow_if\tready\n  {\n  }\n}\n', 2, 'keyword-space'],
];

for (const [name, text, line, code] of fixes) {
  test(`the quick fix for ${name} makes its warning go`, async () => {
    const session = start();
    await initialize(session);
    const diagnostics = await open(session, text);
    assert.ok(diagnostics.some((d) => d.code === code), JSON.stringify(diagnostics));
    const actions = await session.connection.sendRequest(lsp.CodeActionRequest.type, {
      textDocument: { uri }, range: range(line, 0, 0), context: { diagnostics },
    });
    const fix = actions.find((a) => a.diagnostics[0].code === code);
    assert.ok(fix, JSON.stringify(actions));
    const after = await edit(session, [{ text: applyEdits(text, fix.edit.changes[uri]) }]);
    assert.ok(!after.some((d) => d.code === code), JSON.stringify(after));
    await stop(session);
  });
}

test('a malformed message costs one error response and the server goes on', async () => {
  const session = start();
  await assert.rejects(session.connection.sendRequest('textDocument/hover', { textDocument: { uri } }),
    (e) => e.code === -32002);
  await initialize(session);
  await assert.rejects(session.connection.sendRequest('no/such/method', {}), (e) => e.code === lsp.ErrorCodes.MethodNotFound);
  await assert.rejects(session.connection.sendRequest(lsp.HoverRequest.type, { textDocument: { uri: 5 } }),
    (e) => e.code === lsp.ErrorCodes.InvalidParams);
  session.child.stdin.write('Content-Length: 7\r\n\r\n{broken');
  assert.deepStrictEqual(await open(session, 'function f\n{\n}\n'), []);
  await stop(session);
});

// Edits applied as an editor applies them: lines end at LF, CR LF or CR, and
// a character past the end of a line's text stands at its end, before the
// line end.
function applyAsEditor(text, edits) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '\r' && text[i + 1] === '\n') i++;
    if (text[i] === '\n' || text[i] === '\r') starts.push(i + 1);
  }
  const offset = (p) => {
    const start = starts[p.line];
    let end = p.line + 1 < starts.length ? starts[p.line + 1] : text.length;
    while (end > start && (text[end - 1] === '\n' || text[end - 1] === '\r')) end--;
    return Math.min(start + p.character, end);
  };
  const sorted = [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start));
  for (const e of sorted) text = text.slice(0, offset(e.range.start)) + e.newText + text.slice(offset(e.range.end));
  return text;
}

test('formatting leaves CR LF line ends as they are, and a CR inside a line is not formatted', async () => {
  const session = start();
  await initialize(session);
  const shown = [];
  session.connection.onNotification(lsp.ShowMessageNotification.type, (params) => shown.push(params.message));
  const crlf = 'function f\r\n{\r\nsay a\r\n        sp_sc_flow_if b\r\n{\r\nc\r\n}\r\n}\r\n';
  const formatted = 'function f\r\n{\r\n  say a\r\n  sp_sc_flow_if b\r\n  {\r\n    c\r\n  }\r\n}\r\n';
  // Editors that take a lone CR for a line end and editors that do not
  // would apply edits differently: none are sent, and the user is told.
  const loneCr = 'function f\n{\nsay a\r  b\n      c\n}\n';
  for (const [text, expected] of [[crlf, formatted], [loneCr, loneCr]]) {
    await open(session, text);
    const edits = await session.connection.sendRequest(lsp.DocumentFormattingRequest.type, {
      textDocument: { uri }, options: { tabSize: 8, insertSpaces: true },
    });
    assert.strictEqual(applyAsEditor(text, edits), expected);
  }
  await new Promise((resolve) => setTimeout(resolve, 50));
  assert.strictEqual(shown.length, 1);
  assert.match(shown[0], /line 3 holds a CR that no LF follows/);
  await stop(session);
});

test('a byte order mark that the editor hides is reported from the file on disk', async () => {
  const fs = require('node:fs');
  const os = require('node:os');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-lsp-'));
  const file = path.join(folder, 'marked.src');
  fs.writeFileSync(file, '\uFEFFfunction f\n{\n}\n');
  const session = start();
  await initialize(session);
  const diagnostics = session.next();
  session.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri: require('node:url').pathToFileURL(file).href, languageId: 'blockcfg', version: 1,
      text: 'function f\n{\n}\n' },
  });
  const published = (await diagnostics).diagnostics;
  assert.strictEqual(published.length, 1);
  assert.strictEqual(published[0].code, 'unknown-line');
  assert.deepStrictEqual(published[0].range.start, { line: 0, character: 0 });
  await stop(session);
  fs.rmSync(folder, { recursive: true });
});

test('formatting a range changes only the lines in it', async () => {
  const session = start();
  await initialize(session);
  const text = 'function f\n{\nsay a\nsay b\n}\n';
  await open(session, text);
  const edits = await session.connection.sendRequest(lsp.DocumentRangeFormattingRequest.type, {
    textDocument: { uri }, range: range(3, 0, 5), options: { tabSize: 2, insertSpaces: true },
  });
  assert.strictEqual(applyEdits(text, edits), 'function f\n{\nsay a\n  say b\n}\n');
  await stop(session);
});

test('the translate command runs blockcfg on the saved file', async () => {
  const fs = require('node:fs');
  const os = require('node:os');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-lsp-'));
  const file = path.join(folder, 'demo.src');
  const text = 'function greet\n{\n  say hi\n}\n';
  fs.writeFileSync(file, text);
  const session = start();
  await initialize(session);
  const fileUri = require('node:url').pathToFileURL(file).href;
  const diagnostics = session.next();
  session.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri: fileUri, languageId: 'blockcfg', version: 1, text },
  });
  await diagnostics;
  const outcome = await session.connection.sendRequest(lsp.ExecuteCommandRequest.type,
    { command: 'blockcfg.translate', arguments: [fileUri] });
  assert.strictEqual(outcome.status, 0, JSON.stringify(outcome));
  assert.ok(fs.existsSync(path.join(folder, 'demo_greet.cfg')));
  await stop(session);
  fs.rmSync(folder, { recursive: true });
});

// A workspace of two scripts, as an editor opens a folder: the server asks
// to watch the scripts, finds names across them, renames in both, and
// offers the names, the blocks' variables and the tokens.
test('a workspace: definition, references, rename, completion, hints, tokens and symbols across scripts', async () => {
  const fs = require('node:fs');
  const os = require('node:os');
  const { pathToFileURL } = require('node:url');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-lsp-'));
  const menuText = 'function menu_show\n{\n  sp_sc_flow_if ready\n  {\n    sp_sc_exec_cvar hud_flash\n  }\n}\n';
  const hudText = 'function hud_flash\n{\n  bind h "sp_sc_exec_cvar menu_show_1"\n}\n';
  fs.writeFileSync(path.join(folder, 'menu.src'), menuText);
  fs.writeFileSync(path.join(folder, 'hud.src'), hudText);
  const menu = pathToFileURL(path.join(folder, 'menu.src')).href;
  const hud = pathToFileURL(path.join(folder, 'hud.src')).href;
  const session = start();
  const registrations = [];
  session.connection.onRequest(lsp.RegistrationRequest.type, (params) => { registrations.push(...params.registrations); });
  const result = await session.connection.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid, rootUri: null, workspaceFolders: [{ uri: pathToFileURL(folder).href, name: 'w' }],
    capabilities: { general: { positionEncodings: ['utf-16'] },
      workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } },
  });
  for (const capability of Object.keys(result.capabilities)) announced.add(capability);
  session.connection.sendNotification(lsp.InitializedNotification.type, {});
  const published = session.next();
  session.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri: menu, languageId: 'blockcfg', version: 1, text: menuText },
  });
  await published;
  assert.deepStrictEqual(registrations.map((r) => r.method), ['workspace/didChangeWatchedFiles']);
  assert.deepStrictEqual(registrations[0].registerOptions.watchers.map((w) => w.globPattern),
    ['**/*.src', '**/.blockcfg.toml']);
  const at = (line, character) => ({ textDocument: { uri: menu }, position: { line, character } });

  const found = await session.connection.sendRequest(lsp.DefinitionRequest.type, at(4, 22));
  assert.deepStrictEqual(found.map((l) => [l.uri, l.range.start.line]), [[hud, 0]]);
  const refs = await session.connection.sendRequest(lsp.ReferencesRequest.type,
    { ...at(4, 22), context: { includeDeclaration: true } });
  assert.deepStrictEqual(refs.map((l) => [l.uri, l.range.start.line]).sort(), [[hud, 0], [menu, 4]].sort());
  const highlights = await session.connection.sendRequest(lsp.DocumentHighlightRequest.type, at(4, 22));
  assert.deepStrictEqual(highlights.map((h) => h.range.start.line), [4]);

  const prepared = await session.connection.sendRequest(lsp.PrepareRenameRequest.type, at(0, 12));
  assert.strictEqual(prepared.placeholder, 'menu_show');
  const renamed = await session.connection.sendRequest(lsp.RenameRequest.type, { ...at(0, 12), newName: 'menu_open' });
  assert.strictEqual(applyEdits(menuText, renamed.changes[menu]), menuText.replace('menu_show', 'menu_open'));
  assert.strictEqual(applyEdits(hudText, renamed.changes[hud]), hudText.replace('menu_show', 'menu_open'));
  await assert.rejects(session.connection.sendRequest(lsp.RenameRequest.type, { ...at(0, 12), newName: 'hud_flash' }),
    (e) => e.code === -32803 && /already a function/.test(e.message));

  const edited = session.next();
  session.connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
    textDocument: { uri: menu, version: 2 },
    contentChanges: [{ range: range(4, 20, 29), text: 'hu' }],
  });
  await edited;
  const completion = await session.connection.sendRequest(lsp.CompletionRequest.type, at(4, 22));
  assert.deepStrictEqual(completion.items.map((i) => [i.label, i.detail]), [['hud_flash', 'hud.src']]);

  const hints = await session.connection.sendRequest(lsp.InlayHintRequest.type,
    { textDocument: { uri: menu }, range: { start: { line: 0, character: 0 }, end: { line: 9, character: 0 } } });
  assert.deepStrictEqual(hints.map((h) => [h.position.line, h.label]), [[1, 'menu_show'], [3, 'menu_show_1']]);
  const legend = result.capabilities.semanticTokensProvider.legend;
  const tokens = await session.connection.sendRequest(lsp.SemanticTokensRequest.type, { textDocument: { uri: menu } });
  assert.strictEqual(legend.tokenTypes[tokens.data[3]], 'keyword');  // 'function'
  assert.strictEqual(legend.tokenTypes[tokens.data[8]], 'function');  // its name
  const symbols = await session.connection.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'flash' });
  assert.deepStrictEqual(symbols.map((s) => [s.name, s.location.uri]), [['hud_flash', hud]]);

  // A script gone from disk is forgotten once the client says so.
  fs.rmSync(path.join(folder, 'hud.src'));
  session.connection.sendNotification(lsp.DidChangeWatchedFilesNotification.type,
    { changes: [{ uri: hud, type: lsp.FileChangeType.Deleted }] });
  const gone = await session.connection.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'flash' });
  assert.deepStrictEqual(gone, []);
  await stop(session);
  fs.rmSync(folder, { recursive: true });
});

// The checker's settings file above a script decides what its editor shows:
// a warning it turns off is not published, one it makes an error is an
// error, and a change of the file, once the client says so, shows at once.
test('the settings file above a script decides its warnings', async () => {
  const fs = require('node:fs');
  const os = require('node:os');
  const { pathToFileURL } = require('node:url');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-lsp-'));
  const settings = path.join(folder, '.blockcfg.toml');
  fs.writeFileSync(settings, '[check]\nwarnings = ["-Werror=typographic-quote", "-Wno-bare-call"]\n');
  const text = 'function f\n{\n  say \u201chi\u201d\n  g\n}\nfunction g\n{\n}\n';
  fs.writeFileSync(path.join(folder, 'a.src'), text);
  const script = pathToFileURL(path.join(folder, 'a.src')).href;
  const session = start();
  await session.connection.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid, rootUri: null, workspaceFolders: [{ uri: pathToFileURL(folder).href, name: 'w' }],
    capabilities: { general: { positionEncodings: ['utf-16'] } },
  });
  session.connection.sendNotification(lsp.InitializedNotification.type, {});
  const shown = (params) => params.diagnostics.map((d) => `${d.code}:${d.severity}`);
  const opened = session.next();
  session.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
    textDocument: { uri: script, languageId: 'blockcfg', version: 1, text },
  });
  assert.deepStrictEqual(shown(await opened), ['typographic-quote:1']);
  fs.writeFileSync(settings, '[check]\nwarnings = ["-Wno-typographic-quote"]\n');
  const changed = session.next();
  session.connection.sendNotification(lsp.DidChangeWatchedFilesNotification.type,
    { changes: [{ uri: pathToFileURL(settings).href, type: lsp.FileChangeType.Changed }] });
  assert.deepStrictEqual(shown(await changed), ['bare-call:2']);
  await stop(session);
  fs.rmSync(folder, { recursive: true });
});

// The capabilities as the protocol names them, and the method each
// announces. A capability the server announces and no test above
// exercised fails here: a new feature brings its test.
const methodOf = {
  textDocumentSync: lsp.DidChangeTextDocumentNotification.method,
  documentSymbolProvider: lsp.DocumentSymbolRequest.method,
  foldingRangeProvider: lsp.FoldingRangeRequest.method,
  hoverProvider: lsp.HoverRequest.method,
  codeActionProvider: lsp.CodeActionRequest.method,
  documentFormattingProvider: lsp.DocumentFormattingRequest.method,
  documentRangeFormattingProvider: lsp.DocumentRangeFormattingRequest.method,
  executeCommandProvider: lsp.ExecuteCommandRequest.method,
  definitionProvider: lsp.DefinitionRequest.method,
  referencesProvider: lsp.ReferencesRequest.method,
  documentHighlightProvider: lsp.DocumentHighlightRequest.method,
  renameProvider: lsp.RenameRequest.method,
  completionProvider: lsp.CompletionRequest.method,
  inlayHintProvider: lsp.InlayHintRequest.method,
  semanticTokensProvider: lsp.SemanticTokensRequest.method,
  workspaceSymbolProvider: lsp.WorkspaceSymbolRequest.method,
};

test('every capability the server announces is exercised by a test of this file', () => {
  assert.ok(announced.size > 0);
  for (const capability of announced) {
    if (capability === 'positionEncoding') continue;
    assert.ok(methodOf[capability], `the server announces ${capability}: add a test of it, and its method here`);
    assert.ok(exercised.has(methodOf[capability]), `no test exercises ${capability} (${methodOf[capability]})`);
  }
});
