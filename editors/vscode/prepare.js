// Before packaging: the grammar, which lives in editors/textmate/, is
// copied in, and the extension's code with the language client is bundled
// into one file, so that the package carries no node_modules.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const esbuild = require('esbuild');
fs.mkdirSync(path.join(__dirname, 'syntaxes'), { recursive: true });
fs.copyFileSync(path.join(__dirname, '..', 'textmate', 'blockcfg.tmLanguage.json'),
  path.join(__dirname, 'syntaxes', 'blockcfg.tmLanguage.json'));
esbuild.buildSync({
  entryPoints: [path.join(__dirname, 'extension.js')],
  bundle: true,
  platform: 'node',
  format: 'cjs',
  target: 'node18',
  external: ['vscode'],
  minify: true,
  outfile: path.join(__dirname, 'dist', 'extension.js'),
});
// A release dates every file of the package with its commit's time.
const epoch = process.env.SOURCE_DATE_EPOCH;
if (epoch) {
  for (const file of [path.join('syntaxes', 'blockcfg.tmLanguage.json'), path.join('dist', 'extension.js')]) {
    fs.chmodSync(path.join(__dirname, file), 0o644);
    fs.utimesSync(path.join(__dirname, file), Number(epoch), Number(epoch));
  }
  for (const folder of ['syntaxes', 'dist']) fs.utimesSync(path.join(__dirname, folder), Number(epoch), Number(epoch));
}
