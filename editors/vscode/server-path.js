// Which language server to start, found without VS Code so that it can be
// tested under plain node: the one named by the user's blockcfg.serverPath,
// else the one the platform package brings in server/, else blockcfg-lsp on
// PATH, else the WebAssembly server the universal package brings in
// server-wasm/ (for a platform with no package of its own), which the
// extension host's node runs. Where none is there, a message that says where
// it was looked for and how to get one, in place of the client's "couldn't
// create connection".
'use strict';
const fs = require('node:fs');
const path = require('node:path');

function isProgram(file, platform) {
  try {
    if (!fs.statSync(file).isFile()) return false;
    if (platform !== 'win32') fs.accessSync(file, fs.constants.X_OK);
    return true;
  } catch (e) {
    return false;
  }
}

// `name` on the search path, as the system would find it (with PATHEXT's
// endings on Windows), or null.
function onPath(name, env, platform) {
  const separator = platform === 'win32' ? ';' : ':';
  const endings = platform === 'win32' ? (env.PATHEXT || '.EXE;.CMD;.BAT;.COM').split(';').concat(['']) : [''];
  for (const folder of (env.PATH || env.Path || '').split(separator)) {
    if (!folder) continue;
    for (const ending of endings) {
      const candidate = path.join(folder, name + ending.toLowerCase());
      if (isProgram(candidate, platform)) return candidate;
    }
  }
  return null;
}

// { command } to start, { module } to run with node, or { missing } with the
// message to show.
function findServer({ configured, extensionPath, platform = process.platform, env = process.env }) {
  const program = platform === 'win32' ? 'blockcfg-lsp.exe' : 'blockcfg-lsp';
  const install = 'Install the blockcfg package for this platform (it brings the server), or blockcfg itself ' +
    'so that blockcfg-lsp is on PATH, or set blockcfg.serverPath in your user settings to the server.';
  if (configured) {
    if (isProgram(configured, platform)) return { command: configured };
    return { missing: `blockcfg: the language server set in blockcfg.serverPath (${configured}) is no program ` +
      `that can be started. ${install}` };
  }
  const brought = path.join(extensionPath, 'server', program);
  if (fs.existsSync(brought)) return { command: brought, brought: true };
  const found = onPath('blockcfg-lsp', env, platform);
  if (found) return { command: found };
  const portable = path.join(extensionPath, 'server-wasm', 'blockcfg-lsp.js');
  if (fs.existsSync(portable)) return { module: portable };
  return { missing: `blockcfg: no language server found: not in blockcfg.serverPath, not in this extension ` +
    `(${path.join(extensionPath, 'server')}), and no blockcfg-lsp on PATH. ${install}` };
}

module.exports = { findServer, onPath };
