// Which server the VS Code extension starts, and what it says where there
// is none: run under plain node, with folders made for each case.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const { findServer } = require('../../editors/vscode/server-path');

function folder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-server-path-'));
}

function program(at) {
  fs.mkdirSync(path.dirname(at), { recursive: true });
  fs.writeFileSync(at, '#!/bin/sh\n');
  fs.chmodSync(at, 0o755);
  return at;
}

test('the server is the configured one, else the brought one, else the one on PATH, else the WebAssembly one', () => {
  const root = folder();
  const extension = path.join(root, 'extension');
  const bin = path.join(root, 'bin');
  const onPath = program(path.join(bin, 'blockcfg-lsp'));
  const env = { PATH: ['/nonexistent', bin].join(':') };
  assert.deepStrictEqual(findServer({ extensionPath: extension, platform: 'linux', env }), { command: onPath });
  const brought = program(path.join(extension, 'server', 'blockcfg-lsp'));
  assert.deepStrictEqual(findServer({ extensionPath: extension, platform: 'linux', env }),
    { command: brought, brought: true });
  // Where no native server is anywhere, the universal package's WebAssembly
  // one; any native one comes first.
  const portable = path.join(extension, 'server-wasm', 'blockcfg-lsp.js');
  fs.mkdirSync(path.dirname(portable), { recursive: true });
  fs.writeFileSync(portable, '');
  assert.deepStrictEqual(findServer({ extensionPath: extension, platform: 'linux', env }),
    { command: brought, brought: true });
  fs.rmSync(brought);
  assert.deepStrictEqual(findServer({ extensionPath: extension, platform: 'linux', env }), { command: onPath });
  assert.deepStrictEqual(findServer({ extensionPath: extension, platform: 'linux', env: { PATH: '' } }),
    { module: portable });
  const mine = program(path.join(root, 'mine', 'server'));
  assert.deepStrictEqual(findServer({ configured: mine, extensionPath: extension, platform: 'linux', env }),
    { command: mine });
});

test('where there is none, the message says where it looked and how to get one', () => {
  const root = folder();
  const extension = path.join(root, 'extension');
  // Not a program: a folder of that name, and a file that cannot run.
  fs.mkdirSync(path.join(root, 'bin', 'blockcfg-lsp'), { recursive: true });
  fs.mkdirSync(path.join(root, 'other'));
  fs.writeFileSync(path.join(root, 'other', 'blockcfg-lsp'), '');
  const env = { PATH: [path.join(root, 'bin'), path.join(root, 'other')].join(':') };
  const none = findServer({ extensionPath: extension, platform: 'linux', env });
  assert.strictEqual(none.command, undefined);
  assert.match(none.missing, /^blockcfg: no language server found: /);
  assert.ok(none.missing.includes(path.join(extension, 'server')));
  assert.match(none.missing, /no blockcfg-lsp on PATH/);
  assert.match(none.missing, /blockcfg\.serverPath/);
  const gone = findServer({ configured: path.join(root, 'gone'), extensionPath: extension, platform: 'linux', env });
  assert.match(gone.missing, /set in blockcfg\.serverPath \(.*gone\) is no program/);
});

test('on Windows the search path is read with its program endings', () => {
  const root = folder();
  const bin = path.join(root, 'bin');
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, 'blockcfg-lsp.exe'), '');
  const found = findServer({ extensionPath: path.join(root, 'extension'), platform: 'win32',
    env: { Path: `${path.join(root, 'none')};${bin}`, PATHEXT: '.COM;.EXE' } });
  assert.strictEqual(found.command, path.join(bin, 'blockcfg-lsp.exe'));
});
