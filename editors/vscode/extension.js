// Starts blockcfg-lsp for blockcfg scripts; it answers diagnostics, symbols,
// hover, folding, quick fixes and formatting. The server is the one named by
// the setting blockcfg.serverPath, else the one the extension's platform
// package brings in server/, else blockcfg-lsp on PATH.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function serverCommand(extensionPath) {
  const configured = vscode.workspace.getConfiguration('blockcfg').get('serverPath');
  if (configured) return configured;
  const brought = path.join(extensionPath, 'server', process.platform === 'win32' ? 'blockcfg-lsp.exe' : 'blockcfg-lsp');
  if (!fs.existsSync(brought)) return 'blockcfg-lsp';
  // An unpacked archive may have lost the server's execute bit.
  if (process.platform !== 'win32') {
    try { fs.chmodSync(brought, 0o755); } catch (e) { /* a read-only install keeps what it has */ }
  }
  return brought;
}

function activate(context) {
  const command = serverCommand(context.extensionPath);
  client = new LanguageClient('blockcfg', 'blockcfg', { command, args: ['--stdio'] },
    { documentSelector: [{ language: 'blockcfg' }] });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
