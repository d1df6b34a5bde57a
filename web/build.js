// Builds the playground site into OUTDIR from the WebAssembly build in
// WASM_BUILD: the page's code bundled with esbuild (Monaco, the TextMate
// engine), the worker and the module, the grammar, the examples, the
// language reference as HTML, and the service worker that keeps it all for
// offline use.
//
//   node build.js OUTDIR WASM_BUILD
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const esbuild = require('esbuild');
const { marked } = require('marked');

const [out, wasmBuild] = process.argv.slice(2).map((p) => path.resolve(p));
if (!out || !wasmBuild) {
  console.error('usage: node build.js OUTDIR WASM_BUILD');
  process.exit(2);
}
const root = path.join(__dirname, '..');
const modules = path.join(__dirname, 'node_modules');
fs.mkdirSync(out, { recursive: true });

// The page makes no diff editor, but the standalone editor's module defines
// one on top of the diff editor's widget, which brings the diff views and
// their algorithms (130 KB of the bundle). The widget is left out; making a
// diff editor would throw.
const withoutDiffEditor = { name: 'without-diff-editor', setup(build) {
  build.onLoad({ filter: /[\\/]widget[\\/]diffEditor[\\/]diffEditorWidget\.js$/ }, () => ({ loader: 'js',
    contents: "export class DiffEditorWidget { constructor() { throw new Error('the playground has no diff editor'); } }" }));
} };

async function main() {
  await esbuild.build({
    entryPoints: { main: path.join(__dirname, 'src', 'main.js'), boot: path.join(__dirname, 'src', 'boot.js'),
      'editor.worker': path.join(modules, 'monaco-editor', 'esm', 'vs', 'editor', 'editor.worker.js') },
    bundle: true, format: 'iife', minify: true, outdir: out, target: 'es2020',
    loader: { '.ttf': 'file' }, logLevel: 'warning', plugins: [withoutDiffEditor],
  });
  fs.copyFileSync(path.join(__dirname, 'src', 'worker.js'), path.join(out, 'worker.js'));
  // The reference of the diagnostics, which each diagnostic links to, as the
  // build made it from the table and the man page.
  for (const file of ['blockcfg_playground.js', 'blockcfg_playground.wasm', 'diagnostics.html'])
    fs.copyFileSync(path.join(wasmBuild, file), path.join(out, file));
  fs.copyFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm'), path.join(out, 'onig.wasm'));
  fs.copyFileSync(path.join(root, 'editors', 'textmate', 'blockcfg.tmLanguage.json'), path.join(out, 'blockcfg.tmLanguage.json'));
  fs.copyFileSync(path.join(__dirname, 'index.html'), path.join(out, 'index.html'));
  fs.copyFileSync(path.join(__dirname, 'style.css'), path.join(out, 'style.css'));

  const examples = {};
  for (const name of fs.readdirSync(path.join(root, 'examples')).sort())
    if (name.endsWith('.src')) examples[name] = fs.readFileSync(path.join(root, 'examples', name), 'utf8');
  for (const name of fs.readdirSync(path.join(root, 'examples', 'mistakes')).sort())
    examples[`mistakes/${name}`] = fs.readFileSync(path.join(root, 'examples', 'mistakes', name), 'utf8');
  fs.writeFileSync(path.join(out, 'examples.json'), JSON.stringify(examples));

  const guide = marked.parse(fs.readFileSync(path.join(root, 'docs', 'language.md'), 'utf8'));
  fs.writeFileSync(path.join(out, 'language.html'), '<!doctype html>\n<html lang="en">\n<meta charset="utf-8">\n<title>The blockcfg script language</title>\n'
    + '<style>body{max-width:50em;margin:2em auto;font:15px system-ui,sans-serif}pre{background:#f4f4f4;padding:8px}</style>\n' + guide);

  // The cache is named by what it holds, so that a new build replaces it.
  const listed = fs.readdirSync(out).filter((f) => f !== 'sw.js' && !/\.(gz|br)$/.test(f)).sort();
  const hash = require('node:crypto').createHash('sha256');
  for (const f of listed) hash.update(f).update(fs.readFileSync(path.join(out, f)));
  const version = hash.digest('hex').slice(0, 16);
  const files = ['./', ...listed.map((f) => `./${f}`)];
  fs.writeFileSync(path.join(out, 'sw.js'), fs.readFileSync(path.join(__dirname, 'sw.js'), 'utf8')
    .replace('@VERSION@', version).replace('@FILES@', JSON.stringify(files)));
  // Precompressed copies beside each file, which static hosts send as they
  // are to a browser that takes them; what the whole site costs is printed.
  const zlib = require('node:zlib');
  let sent = 0;
  for (const f of [...listed, 'sw.js']) {
    const data = fs.readFileSync(path.join(out, f));
    const brotli = zlib.brotliCompressSync(data, { params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } });
    fs.writeFileSync(path.join(out, `${f}.gz`), zlib.gzipSync(data, { level: 9 }));
    fs.writeFileSync(path.join(out, `${f}.br`), brotli);
    if (f !== 'language.html' && f !== 'diagnostics.html') sent += brotli.length;
  }
  console.log(`playground: wrote ${out}; the site is ${(sent / 1024).toFixed(0)} KB from a host that sends brotli, the references left out`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
