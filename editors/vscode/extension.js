// Starts blockcfg-lsp for blockcfg scripts; it answers diagnostics, symbols,
// hover, folding, quick fixes and formatting.
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate() {
  const command = vscode.workspace.getConfiguration('blockcfg').get('serverPath') || 'blockcfg-lsp';
  client = new LanguageClient('blockcfg', 'blockcfg', { command, args: ['--stdio'] },
    { documentSelector: [{ language: 'blockcfg' }] });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
