// Starts blockcfg-lsp for blockcfg scripts; the client takes up every
// feature the server announces, so that nothing here lists them. The server
// is the one named by the setting blockcfg.serverPath, else the one the
// extension's platform package brings in server/, else blockcfg-lsp on PATH,
// else the WebAssembly one of the universal package, run by node.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { findServer } = require('./server-path');

let client;

// The program to start comes from the user's own settings only: a
// repository's .vscode/settings.json must not choose what runs.
function serverCommand(extensionPath) {
  const inspected = vscode.workspace.getConfiguration('blockcfg').inspect('serverPath');
  const found = findServer({ configured: inspected && inspected.globalValue, extensionPath });
  // An unpacked archive may have lost the execute bits.
  if (found.brought && process.platform !== 'win32') {
    for (const program of ['blockcfg-lsp', 'blockcfg']) {
      try { fs.chmodSync(path.join(extensionPath, 'server', program), 0o755); } catch (e) { /* kept as it is */ }
    }
  }
  return found;
}

function prefixes() {
  const settings = vscode.workspace.getConfiguration('blockcfg');
  return { execPrefix: settings.get('execPrefix'), outputPrefix: settings.get('outputPrefix') };
}

// VS Code looks at a file's first line only; a .src file is a script also
// when a later one of its first 50 lines is a header (the first may be the
// mistake the checker finds) or when it is new and empty, and a file
// written as a script for the first time becomes one.
function adoptScript(document) {
  if (document.languageId !== 'plaintext' || !document.fileName.endsWith('.src')) return;
  const lines = Math.min(document.lineCount, 50);
  let script = document.getText().length === 0;
  for (let line = 0; line < lines && !script; line++) script = /^ *function /.test(document.lineAt(line).text);
  if (script) vscode.languages.setTextDocumentLanguage(document, 'blockcfg');
}

// The server runs the translator on the saved file and says what came of it.
async function translate(document) {
  if (!document || document.languageId !== 'blockcfg' || document.uri.scheme !== 'file') {
    vscode.window.showWarningMessage('blockcfg: open a saved script to translate it');
    return;
  }
  if (!client) {
    vscode.window.showWarningMessage('blockcfg: no language server is running, so nothing can be translated');
    return;
  }
  if (document.isDirty) await document.save();
  const outcome = await client.sendRequest('workspace/executeCommand', {
    command: 'blockcfg.translate',
    arguments: [{ uri: document.uri.toString(), ...prefixes() }],
  });
  if (outcome.status === 0) {
    vscode.window.showInformationMessage(`blockcfg: ${outcome.message}`);
    return;
  }
  const where = outcome.failure && outcome.failure.range ? `line ${outcome.failure.range.start.line + 1}: ` : '';
  const why = outcome.failure ? outcome.failure.message : outcome.output.trim();
  vscode.window.showErrorMessage(`blockcfg: ${outcome.message}${why ? ` (${where}${why})` : ''}`);
}

function activate(context) {
  context.subscriptions.push(
    vscode.commands.registerCommand('blockcfg.translateCurrent', () =>
      translate(vscode.window.activeTextEditor && vscode.window.activeTextEditor.document)),
    vscode.workspace.onDidSaveTextDocument((document) => {
      adoptScript(document);
      if (client && document.languageId === 'blockcfg' &&
          vscode.workspace.getConfiguration('blockcfg').get('translateOnSave'))
        translate(document);
    }),
    vscode.workspace.onDidOpenTextDocument(adoptScript));
  vscode.workspace.textDocuments.forEach(adoptScript);
  const server = serverCommand(context.extensionPath);
  if (server.missing) {
    vscode.window.showErrorMessage(server.missing);
    return undefined;
  }
  const serverOptions = server.module ? { module: server.module, transport: TransportKind.stdio }
    : { command: server.command, args: ['--stdio'] };
  client = new LanguageClient('blockcfg', 'blockcfg', serverOptions, {
    documentSelector: [{ language: 'blockcfg' }],
    initializationOptions: { ...prefixes(), inlayHints: vscode.workspace.getConfiguration('blockcfg').get('inlayHints'),
      warnings: vscode.workspace.getConfiguration('blockcfg').get('warnings') },
    synchronize: { configurationSection: 'blockcfg' },
  });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
