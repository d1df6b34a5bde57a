// The page's worker: the WebAssembly build of the programs, answering the
// page's messages in order. A language server message is handed to the real
// server; a translation writes the scripts into a fresh folder of the
// in-memory file system, runs the real translator there on each, and sends
// back their statuses, their messages and every file they wrote.
/* global importScripts, createPlayground */
'use strict';
// Where the module cannot be loaded, the page is told, and shows why.
// The module's file is fetched here rather than by the module's own
// loader, so that a download that fails is one message to the page, not
// errors left unhandled in the worker.
const loadFailed = (e) => self.postMessage({ failed: String(e && e.message ? e.message : e) });
function instantiateWasm(imports, receive) {
  fetch('blockcfg_playground.wasm')
    .then((response) => {
      if (!response.ok) throw new Error(`blockcfg_playground.wasm: ${response.status} ${response.statusText}`.trim());
      return response.arrayBuffer();
    })
    .then((bytes) => {
      // The link is free for the editor's bundle now.
      self.postMessage({ loaded: true });
      return WebAssembly.instantiate(bytes, imports);
    })
    .then((result) => receive(result.instance, result.module))
    .catch(loadFailed);
  return {};
}
let ready;
try {
  importScripts('blockcfg_playground.js');
  ready = createPlayground({ print: () => {}, printErr: () => {}, instantiateWasm });
} catch (e) {
  ready = Promise.reject(e);
}
ready.catch(loadFailed);

// Calls an export with a text: the text goes into the module's heap, not on
// its stack, where a call's string would take four bytes a character and a
// script of a megabyte would run past the stack's end.
function call(module, name, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  try {
    module.stringToUTF8(text, at, size);
    return JSON.parse(module.UTF8ToString(module['_' + name](at)));
  } finally {
    module._free(at);
  }
}

function run(module, program, args) {
  return call(module, 'playground_run', JSON.stringify({ program, args }));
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

// The folder a prefix's folder part names from `/work`, as the system
// resolves it: '..' goes up, '.' and empty parts stay, '/' at the start is
// the root. `made` is told each folder on the way, as `mkdir -p` makes
// them: "a/../b/" makes a, then b beside it.
function resolveFolder(prefix, made = () => {}) {
  const stack = prefix.startsWith('/') ? [] : ['work'];
  for (const part of prefix.split('/').slice(0, -1)) {
    if (!part || part === '.') continue;
    if (part === '..') {
      stack.pop();
      continue;
    }
    stack.push(part);
    made('/' + stack.join('/'));
  }
  return '/' + stack.join('/');
}

function makeFolders(FS, prefix) {
  resolveFolder(prefix, (path) => { try { FS.mkdir(path); } catch (e) { /* there already */ } });
}

// What the last run wrote outside /work, removed before the next one.
let writtenOutside = [];

// File names in the order a writer counts: the numbers in them by their
// value (f_2 before f_10), the rest by its characters, so that the index
// file comes before its function files.
function naturalOrder(a, b) {
  const runs = (text) => text.match(/\d+|\D+/g) || [];
  const x = runs(a);
  const y = runs(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    if (x[i] === y[i]) continue;
    const numbers = /^\d/.test(x[i]) && /^\d/.test(y[i]);
    if (numbers && BigInt(x[i]) !== BigInt(y[i])) return BigInt(x[i]) < BigInt(y[i]) ? -1 : 1;
    return x[i] < y[i] ? -1 : 1;
  }
  return x.length - y.length;
}

// The scripts in /work, where the programs run, as the command line finds
// them.
function putScripts(FS, scripts) {
  try { FS.mkdir('/work'); } catch (e) { /* there already */ }
  for (const { name, source } of scripts) FS.writeFile(`/work/${name}`, source);
  FS.chdir('/work');
}

// A request's scripts: several, or the one it names.
const scriptsOf = (request) => request.scripts || [{ name: request.name, source: request.source }];

// Each script translated in turn in one folder, as a shell runs blockcfg
// on them one after another: its status and messages, and every file the
// runs wrote, with where each function file's lines come from.
function translate(module, request) {
  const { execPrefix, outputPrefix } = request;
  const scripts = scriptsOf(request);
  const FS = module.FS;
  try { FS.mkdir('/work'); } catch (e) { /* there already */ }
  removeBelow(FS, '/work');
  for (const path of writtenOutside) try { FS.unlink(path); } catch (e) { /* gone already */ }
  writtenOutside = [];
  putScripts(FS, scripts);
  makeFolders(FS, outputPrefix);
  const runs = scripts.map(({ name }) => {
    const result = run(module, 'blockcfg', [name, execPrefix, outputPrefix]);
    return { name, status: result.status, messages: result.stderr };
  });
  // Every file the runs wrote begins with the output prefix, in the folder
  // it names, wherever that is; each is shown under the path the run gave
  // it.
  const folder = resolveFolder(outputPrefix);
  const given = outputPrefix.slice(0, outputPrefix.lastIndexOf('/') + 1);
  const start = outputPrefix.slice(outputPrefix.lastIndexOf('/') + 1);
  const files = [];
  let names = [];
  try { names = FS.readdir(folder); } catch (e) { /* no folder: nothing written */ }
  const sources = new Set(scripts.map(({ name }) => `/work/${name}`));
  for (const entry of names.sort(naturalOrder)) {
    const full = `${folder === '/' ? '' : folder}/${entry}`;
    if (!entry.startsWith(start) || !entry.endsWith('.cfg') || FS.isDir(FS.stat(full).mode)) continue;
    if (sources.has(full)) continue;
    files.push({ path: given + entry, bytes: FS.readFile(full) });
    if (!full.startsWith('/work/')) writtenOutside.push(full);
  }
  linkLines(module, scripts, given + start, files);
  const failed = runs.find((r) => r.status !== 0);
  return { status: failed ? failed.status : 0, messages: runs.map((r) => r.messages).join(''), files, runs };
}

// The base name the translator gives a script's files: its name without
// the last extension.
const baseName = (name) => (name.includes('.') ? name.slice(0, name.lastIndexOf('.')) : name);

// Each file's lines, where they come from: `sources[i]` is the script
// and the line (from 0) that line i of the file stands for, or null. A
// function file was written last by the last function of its name that
// the runs reached; an index file's lines stand for its script's headers.
function linkLines(module, scripts, stem, files) {
  const byPath = new Map(files.map((file) => [file.path, file]));
  for (const { name, source } of scripts) {
    const base = baseName(name);
    const { functions } = call(module, 'playground_lines', JSON.stringify({ source }));
    const index = byPath.get(`${stem}${base}.cfg`);
    if (index) index.sources = functions.map((f) => ({ script: name, line: f.header }));
    for (const f of functions) {
      const file = byPath.get(`${stem}${base}_${f.name}.cfg`);
      if (file) file.sources = f.lines.map((line) => (line < 0 ? null : { script: name, line }));
    }
  }
}

// A request that fails inside the module (a trap, which leaves the module
// in no known state) is said to the page, which starts a new worker.
self.onmessage = async (event) => {
  const module = await ready;
  const { id } = event.data;
  try {
    answer(module, event.data);
  } catch (e) {
    self.postMessage({ id, crashed: String(e && e.message ? e.message : e) });
  }
};

function answer(module, request) {
  const { id, kind } = request;
  if (kind === 'crash') throw new WebAssembly.RuntimeError('unreachable executed (asked for by the test)');
  if (kind === 'lsp') {
    const replies = call(module, 'playground_lsp', JSON.stringify(request.message));
    self.postMessage({ id, replies });
  } else if (kind === 'translate') {
    self.postMessage({ id, translation: translate(module, request) });
  } else if (kind === 'format') {
    // blockcfg-fmt on the script as the command line runs it, for what it
    // says when it leaves the script as it is.
    putScripts(module.FS, scriptsOf(request));
    self.postMessage({ id, result: run(module, 'blockcfg-fmt', [request.name]) });
  } else if (kind === 'fix') {
    // blockcfg-check --fix on the scripts: first the diff of what it would
    // change, then the fixed scripts themselves.
    const scripts = scriptsOf(request);
    const names = scripts.map(({ name }) => name);
    putScripts(module.FS, scripts);
    const diff = run(module, 'blockcfg-check', [...request.flags, '--fix', '--diff', ...names]);
    const applied = run(module, 'blockcfg-check', [...request.flags, '--fix', ...names]);
    const fixed = names.map((name) => module.FS.readFile(`/work/${name}`, { encoding: 'utf8' }));
    self.postMessage({ id, diff, applied, fixed });
  } else if (kind === 'run') {
    if (request.scripts) putScripts(module.FS, request.scripts);
    self.postMessage({ id, result: run(module, request.program, request.args) });
  }
}
