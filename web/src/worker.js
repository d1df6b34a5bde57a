// The page's worker: the WebAssembly build of the programs, answering the
// page's messages in order. A language server message is handed to the real
// server; a translation writes the script into a fresh folder of the
// in-memory file system, runs the real translator there, and sends back its
// status, its messages and every file it wrote.
/* global importScripts, createPlayground */
'use strict';
importScripts('blockcfg_playground.js');

const ready = createPlayground({ print: () => {}, printErr: () => {} });

function run(module, program, args) {
  return JSON.parse(module.ccall('playground_run', 'string', ['string'], [JSON.stringify({ program, args })]));
}

// Every file below `folder`, by its path from there.
function filesBelow(FS, folder, prefix, out) {
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = `${folder}/${name}`;
    if (FS.isDir(FS.stat(path).mode)) filesBelow(FS, path, `${prefix}${name}/`, out);
    else out.push({ path: `${prefix}${name}`, bytes: FS.readFile(path) });
  }
  return out;
}

function removeBelow(FS, folder) {
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = `${folder}/${name}`;
    if (FS.isDir(FS.stat(path).mode)) {
      removeBelow(FS, path);
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }
}

// The folders an output prefix names are made first, as a writer makes
// them before running blockcfg.
function makeFolders(FS, prefix) {
  const parts = prefix.split('/').slice(0, -1);
  let path = '/work';
  for (const part of parts) {
    if (!part || part === '.' || part === '..') continue;
    path += `/${part}`;
    try { FS.mkdir(path); } catch (e) { /* there already */ }
  }
}

function translate(module, { name, source, execPrefix, outputPrefix }) {
  const FS = module.FS;
  try { FS.mkdir('/work'); } catch (e) { /* there already */ }
  removeBelow(FS, '/work');
  FS.writeFile(`/work/${name}`, source);
  makeFolders(FS, outputPrefix);
  FS.chdir('/work');
  const result = run(module, 'blockcfg', [name, execPrefix, outputPrefix]);
  const files = filesBelow(FS, '/work', '', []).filter((f) => f.path !== name);
  return { status: result.status, messages: result.stderr, files };
}

self.onmessage = async (event) => {
  const module = await ready;
  const { id, kind } = event.data;
  if (kind === 'lsp') {
    const replies = JSON.parse(module.ccall('playground_lsp', 'string', ['string'], [JSON.stringify(event.data.message)]));
    self.postMessage({ id, replies });
  } else if (kind === 'translate') {
    self.postMessage({ id, translation: translate(module, event.data) });
  } else if (kind === 'format') {
    // blockcfg-fmt on the script as the command line runs it, for what it
    // says when it leaves the script as it is.
    const FS = module.FS;
    try { FS.mkdir('/work'); } catch (e) { /* there already */ }
    FS.writeFile(`/work/${event.data.name}`, event.data.source);
    FS.chdir('/work');
    self.postMessage({ id, result: run(module, 'blockcfg-fmt', [event.data.name]) });
  } else if (kind === 'run') {
    self.postMessage({ id, result: run(module, event.data.program, event.data.args) });
  }
};
