// The playground page: an editor with the project's TextMate grammar for
// one or several scripts, the language server in a worker for markers,
// hover, quick fixes, formatting, the outline, definitions, references,
// rename, completion and the blocks' names, the checks across the scripts,
// and the real translator run on every change, its files in tabs, each
// line leading to the source line it comes from, and its messages as the
// command line prints them.
// The editor with the features the page uses, and none of Monaco's own
// languages.
import * as monaco from 'monaco-editor/editor/editor.api.js';
import 'monaco-editor/features/hover/register.js';
import 'monaco-editor/features/codeAction/register.js';
import 'monaco-editor/features/format/register.js';
import 'monaco-editor/features/gotoSymbol/register.js';
import 'monaco-editor/features/documentSymbols/register.js';
import 'monaco-editor/features/folding/register.js';
import 'monaco-editor/features/find/register.js';
import 'monaco-editor/features/bracketMatching/register.js';
import 'monaco-editor/features/comment/register.js';
import 'monaco-editor/features/contextmenu/register.js';
import 'monaco-editor/features/clipboard/register.js';
import 'monaco-editor/features/gotoError/register.js';
import 'monaco-editor/features/indentation/register.js';
import 'monaco-editor/features/linesOperations/register.js';
import 'monaco-editor/features/multicursor/register.js';
import 'monaco-editor/features/wordHighlighter/register.js';
import 'monaco-editor/features/referenceSearch/register.js';
import 'monaco-editor/features/rename/register.js';
import 'monaco-editor/features/snippet/register.js';
import 'monaco-editor/features/inlayHints/register.js';
import 'monaco-editor/features/cursorUndo/register.js';
import 'monaco-editor/features/unicodeHighlighter/register.js';
import 'monaco-editor/features/codicon/register.js';
import 'monaco-editor/features/codeEditor/register.js';
// Ctrl+M: Tab moves the focus instead of indenting, so that a keyboard
// leaves the editor.
import 'monaco-editor/editor/contrib/toggleTabFocusMode/browser/toggleTabFocusMode.js';
// Completion's list, which no feature module of Monaco's brings.
import 'monaco-editor/editor/contrib/suggest/browser/suggestController.js';
import * as vsctm from 'vscode-textmate';
import * as oniguruma from 'vscode-oniguruma';
import { zipFiles } from './zip.js';
import { encodeShared, decodeShared, validName, keptScripts, storageKey, scriptsKey } from './share.js';

self.MonacoEnvironment = { getWorkerUrl: () => './editor.worker.js' };

const $ = (id) => document.getElementById(id);

// ---- The scripts, each a model of its own named as its file in /work,
// where the programs run on them; the server checks them together, as
// blockcfg-check checks the scripts it is given. One is in the editor.
const scripts = [];  // { name, model, changed }, in the order of their tabs
let current = 0;
const uriOf = (m) => m.uri.toString();
const scriptOfUri = (u) => scripts.find((s) => uriOf(s.model) === u);
const scriptNamed = (n) => scripts.find((s) => s.name === n);
const sources = () => scripts.map((s) => ({ name: s.name, source: s.model.getValue() }));

// ---- The worker, one request at a time, answered in order.
let worker;
let nextId = 1;
const pending = new Map();
let started = false;  // the page has shown its first translation
let workerGeneration = 0;
// The first worker is the one the page started before this bundle loaded
// (boot.js), with what it said meanwhile.
function startWorker() {
  ++workerGeneration;
  const boot = workerGeneration === 1 ? window.playgroundBoot : null;
  worker = boot ? boot.worker : new Worker('./worker.js');
  worker.onmessage = (event) => {
    if (event.data.failed) return started ? restartWorker(event.data.failed) : failed(event.data.failed);
    if (event.data.crashed) return restartWorker(event.data.crashed);
    const done = pending.get(event.data.id);
    if (!done) return;  // the early translation, which this page does again
    pending.delete(event.data.id);
    done(event.data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    const why = event.message || 'the worker did not start';
    return started ? restartWorker(why) : failed(why);
  };
  if (boot) for (const said of boot.early.splice(0)) said.error ? worker.onerror(said.error) : worker.onmessage(said);
}
startWorker();

// A worker that fails once the page works is replaced by a new one, which
// is given the script again: what waited for the old one is answered as
// failed, and the writer is told, the script kept.
let restarts = 0;
function replaceWorker(why) {
  worker.terminate();
  for (const [, done] of pending) done({ crashed: why });
  pending.clear();
  startWorker();
}

async function restartWorker(why) {
  if (++restarts > 3) return failed(`it stopped again: ${why}`);
  replaceWorker(why);
  notice(`The translator stopped (${why}) and was started again; your script is kept.`);
  await startServer();
  schedule(false);
}

// A banner that says the page cannot work, and why, in place of empty panes.
function failed(why) {
  $('loading').hidden = true;
  const banner = $('failure');
  banner.textContent = `The playground could not load the translator (${why}). Check the connection and reload the page.`;
  banner.hidden = false;
}
function ask(message) {
  return new Promise((resolve) => {
    const id = nextId++;
    pending.set(id, resolve);
    worker.postMessage({ id, ...message });
  });
}

// ---- The language server, through the worker.
let lspId = 1;
// What the server last published of each script, by its URI.
const published = new Map();
let publishedAgain = false;
// A request's result, or null; `failed` receives the message of an error
// answer, which a rename shows as its reason.
async function lsp(method, params, notification = false, failed = null) {
  const message = { jsonrpc: '2.0', method, params };
  if (!notification) message.id = lspId++;
  const { replies = [] } = await ask({ kind: 'lsp', message });
  let result = null;
  for (const reply of replies) {
    if (reply.method === 'textDocument/publishDiagnostics') {
      published.set(reply.params.uri, reply.params.diagnostics);
      publishedAgain = true;
    }
    else if (reply.method === 'window/showMessage') notice(reply.params.message);
    else if (reply.id === message.id && reply.error && failed) failed(reply.error.message);
    else if (reply.id === message.id) result = reply.result === undefined ? null : reply.result;
  }
  return result;
}

const toRange = (r) => new monaco.Range(r.start.line + 1, r.start.character + 1, r.end.line + 1, r.end.character + 1);
const toPosition = (p) => ({ line: p.lineNumber - 1, character: p.column - 1 });
const severities = { 1: monaco.MarkerSeverity.Error, 2: monaco.MarkerSeverity.Warning, 3: monaco.MarkerSeverity.Info };

// Every error, warning and note in a list under the editor, each with its
// line, its name linked to the reference, and a button that moves the
// cursor there: readable on a phone, where no hover shows a squiggle's text.
// With several scripts each entry names its script, and leads there.
function showProblems() {
  const list = $('problems');
  list.replaceChildren();
  const counts = { error: 0, warning: 0 };
  const several = scripts.length > 1;
  const item = (script, kind, line, text, code, href, className) => {
    const entry = document.createElement('li');
    if (className) entry.className = className;
    const go = document.createElement('button');
    go.type = 'button';
    const word = document.createElement('span');
    word.className = kind === 'note' ? 'note-word' : kind;
    word.textContent = kind;
    go.append(several && script ? `${script.name}:${line + 1}: ` : `${line + 1}: `, word, `: ${text}`);
    go.onclick = () => goToLine(script, line);
    entry.append(go);
    if (code && href) {
      const link = document.createElement('a');
      link.href = href;
      link.target = '_blank';
      link.textContent = `-W${code}`;
      entry.append(link);
    }
    list.append(entry);
  };
  for (const script of scripts) {
    for (const d of published.get(uriOf(script.model)) || []) {
      const kind = d.severity === 1 ? 'error' : d.severity === 2 ? 'warning' : 'note';
      if (kind in counts) counts[kind]++;
      // The name stands as its link, not again at the message's end.
      const suffix = ` [-W${d.code}]`;
      const text = kind === 'warning' && d.message.endsWith(suffix) ? d.message.slice(0, -suffix.length) : d.message;
      item(script, kind, d.range.start.line, text, kind === 'warning' ? d.code : null,
        d.codeDescription && d.codeDescription.href);
      for (const r of d.relatedInformation || [])
        item(scriptOfUri(r.location.uri), 'note', r.location.range.start.line, r.message, null, null, 'note');
    }
  }
  const said = [];
  if (counts.error) said.push(`${counts.error} error${counts.error === 1 ? '' : 's'}`);
  if (counts.warning) said.push(`${counts.warning} warning${counts.warning === 1 ? '' : 's'}`);
  $('problem-count').textContent = said.length ? `checker: ${said.join(' and ')}` : 'checker: no problems';
  $('views-count').textContent = counts.error + counts.warning ? `(${counts.error + counts.warning})` : '';
  $('problem-count').className = counts.error ? 'failed' : '';
}

// On a phone the screen shows one of the script, its problems and the
// files; elsewhere all stand side by side and the choice changes nothing.
function showView(view) {
  document.body.dataset.view = view;
  for (const button of document.querySelectorAll('#views button'))
    button.setAttribute('aria-pressed', String(button.dataset.view === view));
  if (view === 'script' && editor) editor.layout();
}

// The cursor at a line of a script, that script in the editor.
function goToLine(script, line, wholeLine = false) {
  if (script) showScript(scripts.indexOf(script));
  showView('script');
  editor.revealLineInCenter(line + 1);
  if (wholeLine)
    editor.setSelection(new monaco.Range(line + 1, 1, line + 1, editor.getModel().getLineMaxColumn(line + 1)));
  else
    editor.setPosition({ lineNumber: line + 1, column: 1 });
  editor.focus();
}

// The markers of every script and the problems list, where the server
// published anything since they were shown.
function showDiagnostics() {
  if (!publishedAgain) return;
  publishedAgain = false;
  showProblems();
  for (const script of scripts) showMarkers(script.model, published.get(uriOf(script.model)) || []);
}

function showMarkers(model, diagnostics) {
  monaco.editor.setModelMarkers(model, 'blockcfg', diagnostics.map((d) => ({
    ...rangeFields(d.range), severity: severities[d.severity] || monaco.MarkerSeverity.Hint,
    // The name links to its entry in the reference, which the hover shows.
    message: d.message, source: d.source,
    code: d.codeDescription ? { value: d.code, target: monaco.Uri.parse(d.codeDescription.href) } : d.code || '',
    relatedInformation: (d.relatedInformation || []).map((r) => ({
      resource: monaco.Uri.parse(r.location.uri), message: r.message, ...rangeFields(r.location.range) })),
  })));
}

function rangeFields(r) {
  return { startLineNumber: r.start.line + 1, startColumn: r.start.character + 1,
    endLineNumber: r.end.line + 1, endColumn: r.end.character + 1 };
}

// A file of the site, or an error that names it: a host's error page is
// not taken for the file.
async function fetchAsset(path) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`.trim());
  return response;
}

// ---- The grammar, as editors that read TextMate grammars use it.
async function loadGrammar() {
  await oniguruma.loadWASM(await (await fetchAsset('./onig.wasm')).arrayBuffer());
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async () => vsctm.parseRawGrammar(await (await fetchAsset('./blockcfg.tmLanguage.json')).text(),
      'blockcfg.tmLanguage.json'),
  });
  return registry.loadGrammar('source.blockcfg');
}

class GrammarState {
  constructor(rule) { this.rule = rule; }
  clone() { return new GrammarState(this.rule); }
  equals(other) { return other instanceof GrammarState && other.rule.equals(this.rule); }
}

monaco.languages.register({ id: 'blockcfg', extensions: ['.src'] });
// Ctrl+/ writes '// ' at the start of each line's text: a comment stands on
// a line of its own, since after a statement it would be part of it. A
// brace and quotes close themselves, and Enter after '{' indents.
// A brace stands alone on its line, so typing one closes nothing: the
// writer types the '}' on a line of its own, which then moves out to its
// block's '{' (the brackets' electric character), and the script typed key
// by key is the one written.
monaco.languages.setLanguageConfiguration('blockcfg', {
  comments: { lineComment: '//' },
  brackets: [['{', '}']],
  autoClosingPairs: [{ open: '"', close: '"' }, { open: "'", close: "'" }],
  onEnterRules: [{ beforeText: /^\s*\{\s*$/, action: { indentAction: monaco.languages.IndentAction.Indent } }],
});
// The grammar's scopes in a light and a dark theme: each colour readable at
// 4.5:1 on its background, line numbers too.
const tokenStyles = [
  ['comment', '6a737d', '8b949e'],
  ['keyword', 'a626a4', 'd2a8ff', 'bold'],
  ['entity.name.function', '2f5fd0', '79c0ff'],
  ['punctuation', '383a42', 'c9d1d9', 'bold'],
  ['string', '2f7a2e', '7ee787'],
  ['variable', '8a5d00', 'e3b341'],
  ['constant', '8a5600', 'ffa657'],
  ['invalid.illegal', 'b3261e', 'ff7b72', 'underline'],
  ['invalid.deprecated', 'a04400', 'f0883e', 'italic underline'],
];
// The blocks' names after each '{' are hints, not text, and as readable.
for (const [theme, base, column, lineNumbers, hint, hintBackground] of [
  ['blockcfg', 'vs', 1, '#5f6b76', '#444c56', '#eef0f2'], ['blockcfg-dark', 'vs-dark', 2, '#8b949e', '#c9d1d9', '#30363d']]) {
  monaco.editor.defineTheme(theme, {
    base, inherit: true,
    rules: tokenStyles.map((style) => ({ token: style[0], foreground: style[column], ...(style[3] ? { fontStyle: style[3] } : {}) })),
    colors: { 'editorLineNumber.foreground': lineNumbers, 'editorLineNumber.dimmedForeground': lineNumbers,
      'editorInlayHint.foreground': hint, 'editorInlayHint.background': hintBackground },
  });
}

// ---- Light or dark: the system's setting, until the toggle chooses, which
// the page then keeps.
const darkQuery = window.matchMedia('(prefers-color-scheme: dark)');
let themeChoice = null;
function chosenTheme() {
  try { return themeChoice || localStorage.getItem('blockcfg-playground-theme'); } catch (e) { return themeChoice; }
}
function applyTheme() {
  const dark = (chosenTheme() || (darkQuery.matches ? 'dark' : 'light')) === 'dark';
  document.documentElement.dataset.theme = dark ? 'dark' : 'light';
  monaco.editor.setTheme(dark ? 'blockcfg-dark' : 'blockcfg');
  $('theme').textContent = dark ? 'Light' : 'Dark';
  $('theme').setAttribute('aria-label', dark ? 'Use the light theme' : 'Use the dark theme');
}
darkQuery.addEventListener('change', applyTheme);

// A row of tabs in the tablist's keyboard pattern: one tab stop, the
// arrows, Home and End move among them, and the focus stays on the tab
// chosen. `choose` shows the tab's content and draws the row again.
function fillTablist(list, labels, shown, choose, panel) {
  const focused = list.contains(document.activeElement);
  const pick = (i) => {
    choose((i + labels.length) % labels.length);
    const chosen = list.querySelector('[aria-selected=true]');
    if (chosen) chosen.focus();
  };
  list.replaceChildren(...labels.map((label, i) => {
    const tab = document.createElement('button');
    tab.type = 'button';
    tab.textContent = label;
    tab.className = i === shown ? 'tab shown' : 'tab';
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-selected', String(i === shown));
    tab.setAttribute('aria-controls', panel);
    tab.tabIndex = i === Math.min(shown, labels.length - 1) ? 0 : -1;
    tab.onclick = () => pick(i);
    tab.onkeydown = (event) => {
      const to = { ArrowRight: i + 1, ArrowDown: i + 1, ArrowLeft: i - 1, ArrowUp: i - 1, Home: 0, End: labels.length - 1 }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      pick(to);
    };
    return tab;
  }));
  if (focused && list.children.length) list.children[Math.min(shown, list.children.length - 1)].focus();
}

// ---- The output: one tab per file, and the messages. Each line of a file
// leads to the source line it comes from, and the cursor's line in the
// script to the lines that come from it.
let translation = { status: 0, messages: '', files: [], runs: [] };
let shownTab = 0;
let linked = null;  // { script, line }: the source line whose output lines are marked
// Past this many lines a file is shown as plain text, without links.
const linkedLinesLimit = 20000;
const quoted = (text) => (/^[A-Za-z0-9_./-]+$/.test(text) ? text : `'${text.replace(/'/g, "'\\''")}'`);

// The files' tabs; choosing one shows it.
function showFileTabs() {
  fillTablist($('tabs'), translation.files.map((file) => file.path), shownTab, (i) => {
    shownTab = i;
    showTranslation();
  }, 'file');
}

function showTranslation() {
  showFileTabs();
  showFile();
  const { execPrefix, outputPrefix } = prefixes();
  const runs = translation.runs && translation.runs.length ? translation.runs
    : [{ name: name(), status: translation.status, messages: translation.messages }];
  const command = (run) => `blockcfg ${quoted(run.name)} ${quoted(execPrefix)} ${quoted(outputPrefix)}`;
  // One run is shown as the command line shows it; several as a shell
  // running them in turn, each run's messages under its command.
  $('messages').textContent = runs.length === 1 ? runs[0].messages
    : runs.map((run) => `$ ${command(run)}\n${run.messages}`).join('');
  $('command').textContent = `$ ${runs.map(command).join('; ')}`;
  $('status').textContent = `exit status ${runs.map((run) => run.status).join(', ')}`;
  $('status').className = runs.every((run) => run.status === 0) ? 'ok' : 'failed';
}

const shownFile = () => translation.files[Math.min(shownTab, translation.files.length - 1)];
const sameSource = (a, b) => a && b && a.script === b.script && a.line === b.line;

// The shown file, a line to each span where its lines are linked.
function showFile() {
  const file = shownFile();
  const pane = $('file');
  const text = file ? new TextDecoder().decode(file.bytes) : '';
  const lines = text.split('\n');
  if (!file || !file.sources || lines.length > linkedLinesLimit) {
    pane.textContent = text;
    return;
  }
  const parts = [];
  lines.forEach((line, i) => {
    if (i > 0) parts.push('\n');
    if (i === lines.length - 1 && line === '') return;
    const span = document.createElement('span');
    span.textContent = line;
    const from = file.sources[i];
    if (from) {
      span.className = sameSource(from, linked) ? 'from linked' : 'from';
      span.dataset.line = String(i);
      span.title = `from ${from.script}, line ${from.line + 1}`;
    }
    parts.push(span);
  });
  pane.replaceChildren(...parts);
  const first = pane.querySelector('.linked');
  if (first) pane.scrollTop = Math.max(0, first.offsetTop - pane.clientHeight / 3);
}

// A line of the shown file clicked, or chosen by the keyboard: the
// statement it comes from is selected in its script.
function goToSourceOf(span) {
  const file = shownFile();
  const from = file && file.sources && file.sources[Number(span.dataset.line)];
  if (!from || !scriptNamed(from.script)) return;
  linked = from;
  for (const other of $('file').querySelectorAll('.linked')) other.classList.remove('linked');
  span.classList.add('linked');
  goToLine(scriptNamed(from.script), from.line, true);
}

// The cursor's line in the script: the lines that come from it are marked,
// in the shown file where it has them, else in the first file that does.
function linkCursor(lineNumber) {
  const here = { script: scripts[current].name, line: lineNumber - 1 };
  if (sameSource(here, linked)) return;
  linked = here;
  const has = (file) => file && file.sources && file.sources.some((from) => sameSource(from, here));
  if (!has(shownFile())) {
    const found = translation.files.findIndex(has);
    if (found >= 0) {
      shownTab = found;
      showFileTabs();
    }
  }
  showFile();
}

// The keyboard in the file: the arrows move the marked line, Enter goes
// to its source.
function fileKeys(event) {
  const all = [...$('file').querySelectorAll('.from')];
  if (!all.length) return;
  const at = all.findIndex((span) => span.classList.contains('linked'));
  if (event.key === 'Enter' && at >= 0) {
    event.preventDefault();
    goToSourceOf(all[at]);
    return;
  }
  const to = { ArrowDown: at + 1, ArrowUp: at < 0 ? 0 : at - 1 }[event.key];
  if (to === undefined || to < 0 || to >= all.length) return;
  event.preventDefault();
  if (at >= 0) all[at].classList.remove('linked');
  all[to].classList.add('linked');
  all[to].scrollIntoView({ block: 'nearest' });
  linked = shownFile().sources[Number(all[to].dataset.line)];
}

function showOutline(symbols) {
  const list = $('outline');
  list.replaceChildren();
  // One tab stop for the whole outline, the arrows moving within it, so
  // that thousands of blocks are not thousands of stops.
  const moveWithin = (event) => {
    const all = [...list.querySelectorAll('button')];
    const at = all.indexOf(event.target);
    const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: all.length - 1 }[event.key];
    if (to === undefined || to < 0 || to >= all.length) return;
    event.preventDefault();
    all[at].tabIndex = -1;
    all[to].tabIndex = 0;
    all[to].focus();
  };
  const add = (symbol, depth) => {
    // A button, so that a keyboard reaches it and Enter goes to the block.
    const item = document.createElement('li');
    const go = document.createElement('button');
    go.type = 'button';
    go.tabIndex = list.querySelector('button') ? -1 : 0;
    go.onkeydown = moveWithin;
    go.textContent = symbol.name;
    go.style.paddingLeft = `${depth}em`;
    go.onclick = () => {
      editor.revealLineInCenter(symbol.selectionRange.start.line + 1);
      editor.setPosition({ lineNumber: symbol.selectionRange.start.line + 1, column: 1 });
      editor.focus();
    };
    item.append(go);
    list.append(item);
    for (const child of symbol.children || []) add(child, depth + 1);
  };
  for (const symbol of symbols || []) add(symbol, 0);
}

// The shown script's file name, as the writer gives it: one name, no
// folder.
const name = () => {
  const given = $('script-name').value.trim();
  return validName(given) ? given : 'demo.src';
};
// A name that is no file name is said, rather than replaced in silence.
function sayName() {
  const given = $('script-name').value.trim();
  const taken = name();
  $('script-name').setAttribute('aria-invalid', String(given !== '' && given !== taken));
  if (given !== '' && given !== taken)
    notice(`'${given}' is no file name of its own (no folder, no '/' or '\\'): the script is translated as ${taken}.`,
      null, true);
}
const prefixes = () => ({ execPrefix: $('exec').value, outputPrefix: $('output').value });

// ---- The scripts' tabs: adding one, removing one, and the name field,
// which names the shown one.
let serving = false;  // the server has the scripts open
let version = 1;  // of the documents, as the server is told them
let refreshes = 0;
let editor;

function newModel(script, text) {
  script.model = monaco.editor.createModel(text, 'blockcfg', monaco.Uri.file(`/work/${script.name}`));
  script.model.onDidChangeContent(() => {
    script.changed = true;
    if (serving) schedule();
    else keep();  // what the writer types while the translator loads is kept at once
  });
}

function addScript(scriptName, text) {
  const script = { name: scriptName, model: null, changed: false };
  newModel(script, text);
  scripts.push(script);
  return script;
}

const openScript = (script) => lsp('textDocument/didOpen', { textDocument: { uri: uriOf(script.model),
  languageId: 'blockcfg', version: ++version, text: script.model.getValue() } }, true);
const closeScript = (script) => {
  published.delete(uriOf(script.model));
  return lsp('textDocument/didClose', { textDocument: { uri: uriOf(script.model) } }, true);
};

function showScriptTabs() {
  fillTablist($('scripts'), scripts.map((s) => s.name), current, showScript, 'editor');
  $('remove-script').hidden = scripts.length < 2;
}

// A script in the editor, its name in the field.
function showScript(i) {
  if (i < 0 || i >= scripts.length) return;
  if (i !== current) {
    current = i;
    editor.setModel(scripts[i].model);
    $('script-name').value = scripts[i].name;
    $('script-name').setAttribute('aria-invalid', 'false');
    lsp('textDocument/documentSymbol', { textDocument: { uri: uriOf(scripts[i].model) } }).then(showOutline);
    keep();
  }
  showScriptTabs();
}

// A new script beside the others, under the first free name.
async function newScript() {
  let n = scripts.length + 1;
  while (scriptNamed(`script${n}.src`)) n++;
  const script = addScript(`script${n}.src`, '');
  await openScript(script);
  showScript(scripts.length - 1);
  schedule(false);
  editor.focus();
}

async function removeScript() {
  const script = scripts[current];
  if (scripts.length < 2) return;
  if (script.model.getValue().trim() !== '' && !confirm(`Remove the script ${script.name}? It is not kept.`)) return;
  scripts.splice(current, 1);
  const shown = Math.min(current, scripts.length - 1);
  current = -1;
  showScript(shown);
  await closeScript(script);
  script.model.dispose();
  schedule(false);
}

// The name field renames the shown script: its model moves to the new
// name (the server is told the old document closed, the new one opened).
// A name another script has is said, and the script keeps its own.
async function renameShown() {
  const script = scripts[current];
  const wanted = name();
  if (wanted === script.name) return;
  if (scriptNamed(wanted)) {
    notice(`Another script is named ${wanted}: this one stays ${script.name}.`, null, true);
    return;
  }
  const old = script.model;
  const view = editor.saveViewState();
  await closeScript(script);
  script.name = wanted;
  newModel(script, old.getValue());
  editor.setModel(script.model);
  editor.restoreViewState(view);
  old.dispose();
  await openScript(script);
  showScriptTabs();
}

// Every change is checked and translated; the time from the change to both
// shown is the page's own measure of a keystroke.
async function refresh(changeTime) {
  if (scripts[current].name !== name()) await renameShown();
  // The scripts' texts, read once for all that this run does with them.
  const given = sources();
  const changes = scripts.flatMap((script, i) => {
    if (!script.changed) return [];
    script.changed = false;
    return [lsp('textDocument/didChange', { textDocument: { uri: uriOf(script.model), version: ++version },
      contentChanges: [{ text: given[i].source }] }, true)];
  });
  const [result] = await Promise.all([ask({ kind: 'translate', scripts: given, ...prefixes() }), ...changes]);
  if (result.crashed) return;  // the new worker runs it again
  translation = result.translation;
  showDiagnostics();
  showTranslation();
  const elapsed = performance.now() - changeTime;
  $('timing').textContent = `checked and translated in ${elapsed.toFixed(1)} ms`;
  window.playground.lastRefresh = { elapsed, version: ++refreshes, shownAt: performance.now() };
  lsp('textDocument/documentSymbol', { textDocument: { uri: uriOf(scripts[current].model) } }).then(showOutline);
  showReport(given);
  history.replaceState(null, '', await encodeShared({ scripts: given, ...prefixes() }));
  keep(given);
}

// The checker's flags, as on its command line: they decide the markers,
// the problems and the report, which is blockcfg-check's own output on
// the scripts in the form chosen.
const checkerFlags = () => $('flags').value.split(/\s+/).filter(Boolean);
async function applyFlags() {
  await lsp('workspace/didChangeConfiguration', { settings: { blockcfg: { warnings: checkerFlags() } } }, true);
  showDiagnostics();
  showReport();
}
// Every certain fix at once, as blockcfg-check --fix makes them: the diff
// first, and the scripts changed only when the writer applies it (an edit
// of each that undo takes back).
let fixing = null;
async function fixAll() {
  const given = sources();
  const reply = await ask({ kind: 'fix', scripts: given, flags: checkerFlags() });
  if (!reply.diff) return;  // the worker stopped, and a new one starts
  if (reply.diff.stdout === '') {
    notice(`Nothing to fix: no certain fix applies to ${scripts.length > 1 ? 'these scripts' : 'this script'}.`);
    return;
  }
  fixing = { given, fixed: reply.fixed };
  const args = [...checkerFlags(), '--fix', '--diff', ...given.map((g) => quoted(g.name))];
  $('report-text').hidden = false;
  $('report-text').textContent = `$ blockcfg-check ${args.join(' ')}\n${reply.diff.stdout}${reply.diff.stderr}`;
  $('fixes-bar').hidden = false;
  showView('files');
  $('apply-fixes').focus();
}
function endFixing(apply) {
  const unchanged = fixing && fixing.given.every((g) => scriptNamed(g.name) && scriptNamed(g.name).model.getValue() === g.source)
    && fixing.given.length === scripts.length;
  if (apply && unchanged) {
    fixing.given.forEach((g, i) => {
      const { model } = scriptNamed(g.name);
      if (fixing.fixed[i] !== g.source)
        model.pushEditOperations([], [{ range: model.getFullModelRange(), text: fixing.fixed[i] }], () => null);
    });
  } else if (apply) {
    notice('Not applied: the scripts changed since the fixes were made. Press Fix all again.');
  }
  fixing = null;
  $('fixes-bar').hidden = true;
  showReport();
}

async function showReport(given = sources()) {
  if (fixing) return;  // the diff stays until it is applied or dropped
  const form = $('report').value;
  const out = $('report-text');
  out.hidden = !form;
  if (!form) return;
  const options = [...checkerFlags(), ...(form === 'gnu' ? [] : [`--format=${form}`])];
  const names = given.map((g) => g.name);
  const { result } = await ask({ kind: 'run', program: 'blockcfg-check', args: [...options, ...names], scripts: given });
  if (!result || form !== $('report').value) return;
  out.textContent = `$ blockcfg-check ${[...options, ...names.map(quoted)].join(' ')}\n${result.stdout}${result.stderr}`;
}

// The scripts kept for the next visit, under the keys that share.js reads
// them by, so that no text is kept twice. Where the
// browser refuses (storage full or turned off) the writer is told once how
// else to keep them.
let keepingRefused = false;
function keep(given = sources()) {
  try {
    const [first, ...others] = given;
    localStorage.setItem(storageKey, first.source);
    localStorage.setItem(scriptsKey, JSON.stringify({ names: scripts.map((t) => t.name),
      others: others.map((t) => t.source), firstLength: first.source.length, current }));
    keepingRefused = false;
  } catch (e) {
    if (keepingRefused) return;
    keepingRefused = true;
    notice('This browser does not keep your script (its storage is full or turned off): '
      + 'share a link or download the files to keep it.', null, true);
  }
}

// Only the latest text is checked and translated: changes that come while
// a run is under way wait for it, and then one run takes them all. The run
// starts after the editor has shown the keystroke.
let running = false;
let changedAgain = false;
let lastChange = 0;
function schedule(edited = true) {
  lastChange = performance.now();
  if (edited && !noticeLasts) $('notice').hidden = true;  // it spoke of the text before this edit
  if (running) {
    changedAgain = true;
    return;
  }
  running = true;
  setTimeout(async () => {
    try {
      do {
        changedAgain = false;
        await refresh(lastChange);
      } while (changedAgain);
    } finally {
      running = false;
    }
  }, 0);
}

// A '}' typed alone on its line moves out to the '{' it closes: the lines
// above are read as the translator reads blocks, a brace alone on its line.
function closingBraceEdits(model, position) {
  const line = model.getLineContent(position.lineNumber);
  if (line.trim() !== '}') return [];
  let depth = 0;
  for (let at = position.lineNumber - 1; at >= 1; at--) {
    const text = model.getLineContent(at);
    const trimmed = text.trim();
    if (trimmed === '}') depth++;
    if (trimmed !== '{') continue;
    if (depth-- > 0) continue;
    const indent = text.slice(0, text.length - text.trimStart().length);
    const own = line.length - line.trimStart().length;
    if (line.slice(0, own) === indent) return [];
    return [{ range: new monaco.Range(position.lineNumber, 1, position.lineNumber, own + 1), text: indent }];
  }
  return [];
}

// A position of a script, as the server's requests name it.
const at = (m, position) => ({ textDocument: { uri: uriOf(m) }, position: toPosition(position) });

// A workspace edit of the server as the editor's edits, of every script it
// changes.
function workspaceEdits(edit) {
  return Object.entries(edit.changes || {}).flatMap(([u, list]) => {
    const script = scriptOfUri(u);
    if (!script) return [];
    return list.map((e) => ({ resource: script.model.uri, versionId: script.model.getVersionId(),
      textEdit: { range: toRange(e.range), text: e.newText } }));
  });
}

function registerProviders() {
  // A definition, a reference or a rename in another script shows that
  // script, where it leads.
  monaco.editor.registerEditorOpener({
    openCodeEditor(_, resource, selection) {
      const script = scriptOfUri(resource.toString());
      if (!script) return false;
      showScript(scripts.indexOf(script));
      if (selection && monaco.Range.isIRange(selection)) {
        editor.setSelection(selection);
        editor.revealRangeInCenter(selection);
      } else if (selection) {
        editor.setPosition(selection);
        editor.revealPositionInCenter(selection);
      }
      return true;
    },
  });
  monaco.languages.registerOnTypeFormattingEditProvider('blockcfg', {
    autoFormatTriggerCharacters: ['}'],
    provideOnTypeFormattingEdits: (m, position) => closingBraceEdits(m, position),
  });
  monaco.languages.registerHoverProvider('blockcfg', {
    async provideHover(m, position) {
      const hover = await lsp('textDocument/hover', at(m, position));
      if (!hover) return null;
      return { contents: [{ value: hover.contents.value }], range: hover.range && toRange(hover.range) };
    },
  });
  monaco.languages.registerCodeActionProvider('blockcfg', {
    async provideCodeActions(m, range) {
      const actions = await lsp('textDocument/codeAction', {
        textDocument: { uri: uriOf(m) },
        range: { start: toPosition(range.getStartPosition()), end: toPosition(range.getEndPosition()) },
        context: { diagnostics: [] },
      });
      return {
        actions: (actions || []).map((a) => ({
          title: a.title, kind: a.kind, isPreferred: a.isPreferred,
          diagnostics: monaco.editor.getModelMarkers({ resource: m.uri })
            .filter((marker) => marker.code === a.diagnostics[0].code),
          edit: { edits: workspaceEdits(a.edit) },
        })),
        dispose() {},
      };
    },
  });
  // Formatting by the button, the menu or Shift+Alt+F: where nothing
  // changes, the page says whether the script is formatted already or
  // left as it is, and why.
  monaco.languages.registerDocumentFormattingEditProvider('blockcfg', {
    async provideDocumentFormattingEdits(m, options) {
      const edits = await lsp('textDocument/formatting', { textDocument: { uri: uriOf(m) }, options });
      if (edits && edits.length > 0) return edits.map((e) => ({ range: toRange(e.range), text: e.newText }));
      const script = scripts.find((s) => s.model === m);
      const { result } = await ask({ kind: 'format', name: script.name, source: m.getValue() });
      if (!result) return [];  // the worker stopped, and a new one starts
      if (result.status === 0) {
        notice('Formatted already: blockcfg-fmt changes nothing.');
      } else {
        $('messages').textContent = result.stderr;
        notice('Not formatted: blockcfg-fmt leaves a script that does not translate as it is. What it says is below.');
      }
      return [];
    },
  });
  const locations = (found) => (found || []).map((l) => ({ uri: monaco.Uri.parse(l.uri), range: toRange(l.range) }));
  monaco.languages.registerDefinitionProvider('blockcfg', {
    async provideDefinition(m, position) { return locations(await lsp('textDocument/definition', at(m, position))); },
  });
  monaco.languages.registerReferenceProvider('blockcfg', {
    async provideReferences(m, position, context) {
      return locations(await lsp('textDocument/references',
        { ...at(m, position), context: { includeDeclaration: context.includeDeclaration } }));
    },
  });
  monaco.languages.registerDocumentHighlightProvider('blockcfg', {
    async provideDocumentHighlights(m, position) {
      return ((await lsp('textDocument/documentHighlight', at(m, position))) || [])
        .map((h) => ({ range: toRange(h.range), kind: h.kind === 3 ? 2 : 1 }));
    },
  });
  monaco.languages.registerRenameProvider('blockcfg', {
    async resolveRenameLocation(m, position) {
      let reason = null;
      const found = await lsp('textDocument/prepareRename', at(m, position), false, (m) => { reason = m; });
      return found ? { range: toRange(found.range), text: found.placeholder } : { rejectReason: reason, range: null, text: '' };
    },
    async provideRenameEdits(m, position, newName) {
      let reason = null;
      const edit = await lsp('textDocument/rename', { ...at(m, position), newName }, false, (e) => { reason = e; });
      if (!edit) return { edits: [], rejectReason: reason };
      return { edits: workspaceEdits(edit) };
    },
  });
  const kinds = { 3: monaco.languages.CompletionItemKind.Function, 6: monaco.languages.CompletionItemKind.Variable,
    14: monaco.languages.CompletionItemKind.Keyword, 15: monaco.languages.CompletionItemKind.Snippet };
  monaco.languages.registerCompletionItemProvider('blockcfg', {
    async provideCompletionItems(m, position) {
      const list = await lsp('textDocument/completion', at(m, position));
      const word = m.getWordUntilPosition(position);
      const range = new monaco.Range(position.lineNumber, word.startColumn, position.lineNumber, word.endColumn);
      return {
        incomplete: !!(list && list.isIncomplete),
        suggestions: ((list && list.items) || []).map((item) => ({
          label: item.label, kind: kinds[item.kind], detail: item.detail, range,
          insertText: item.insertText || item.label,
          insertTextRules: item.insertTextFormat === 2 ? monaco.languages.CompletionItemInsertTextRule.InsertAsSnippet : 0,
        })),
      };
    },
  });
  monaco.languages.registerInlayHintsProvider('blockcfg', {
    async provideInlayHints(m, range) {
      const hints = await lsp('textDocument/inlayHint', { textDocument: { uri: uriOf(m) },
        range: { start: toPosition(range.getStartPosition()), end: toPosition(range.getEndPosition()) } });
      return { hints: (hints || []).map((h) => ({ label: h.label, paddingLeft: true,
        position: { lineNumber: h.position.line + 1, column: h.position.character + 1 } })), dispose() {} };
    },
  });
  monaco.languages.registerDocumentSymbolProvider('blockcfg', {
    async provideDocumentSymbols(m) {
      const convert = (s) => ({ name: s.name, detail: s.detail || '', kind: monaco.languages.SymbolKind.Function,
        range: toRange(s.range), selectionRange: toRange(s.selectionRange), tags: [],
        children: (s.children || []).map(convert) });
      return ((await lsp('textDocument/documentSymbol', { textDocument: { uri: uriOf(m) } })) || []).map(convert);
    },
  });
}

// A file's name in the zip: its path where that stays inside the folder the
// zip unpacks into; one written outside it (an output prefix of "../" or
// "/tmp/") goes under outside/, its ".." as "parent" and its root as "root",
// since an unzip would otherwise write it outside the folder it is given.
function zipPath(path) {
  const parts = path.split('/');
  if (!path.startsWith('/') && !parts.includes('..')) return path;
  return ['outside', ...(path.startsWith('/') ? ['root', ...parts.slice(1)] : parts)]
    .map((part) => (part === '..' ? 'parent' : part)).join('/');
}

async function download() {
  const files = translation.files.map((file) => ({ path: zipPath(file.path), bytes: file.bytes }));
  const blob = new Blob([zipFiles(files)], { type: 'application/zip' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name().replace(/\.src$/, '') + '.zip';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// A line above the panes that says what happened; with `link`, a field
// that holds it, selected.
// A notice says what just happened: the next edit of the script takes it
// away, but for those that hold (`lasting`) until the writer acts.
let noticeLasts = false;
function notice(text, link, lasting = false) {
  noticeLasts = lasting;
  const bar = $('notice');
  bar.replaceChildren(text);
  if (link) {
    const field = document.createElement('input');
    field.value = link;
    field.readOnly = true;
    field.size = 40;
    bar.append(' ', field);
    field.select();
  }
  bar.hidden = false;
}

// The language server of a new worker, with the scripts open in it, in
// one workspace folder, so that it checks them together; a start
// overtaken by a newer worker goes no further.
async function startServer() {
  const generation = workerGeneration;
  await lsp('initialize', { processId: null, rootUri: 'file:///work',
    workspaceFolders: [{ uri: 'file:///work', name: 'work' }],
    capabilities: { general: { positionEncodings: ['utf-16'] } },
    initializationOptions: { diagnosticReference: new URL('diagnostics.html', location.href).href, warnings: checkerFlags() } });
  if (generation !== workerGeneration) return false;
  await lsp('initialized', {}, true);
  for (const script of scripts) {
    script.changed = false;
    await openScript(script);
  }
  return generation === workerGeneration;
}

// How long the translator may take to load before the page says so and
// offers to load it again (the test makes it shorter).
const loadPatience = window.playgroundLoadPatience || 20000;

// The first start of the server, which on a link that never delivers the
// module says so after a while and offers a retry, while it keeps waiting.
async function startServerPatiently() {
  for (;;) {
    const starting = startServer().then((done) => (done ? 'started' : 'overtaken'));
    const slow = new Promise((resolve) => setTimeout(() => resolve('slow'), loadPatience));
    if ((await Promise.race([starting, slow])) === 'started') return;
    const retried = new Promise((resolve) => {
      notice('The translator is taking long to load; your script is kept meanwhile.', null, true);
      const retry = document.createElement('button');
      retry.type = 'button';
      retry.id = 'retry';
      retry.textContent = 'Load it again';
      retry.onclick = () => resolve('retry');
      $('notice').append(' ', retry);
    });
    if ((await Promise.race([starting, retried])) === 'started') {
      $('notice').hidden = true;
      return;
    }
    replaceWorker('it was loaded again');
    $('notice').hidden = true;
  }
}

// What the page shows where its examples cannot be loaded.
const fallbackScript = 'function greet\n{\n  say "hello"\n}\n';

async function start() {
  // The examples and the colouring are optional: without them the page
  // works, and says what is missing.
  const missing = [];
  let examples = {};
  try {
    examples = await (await fetchAsset('./examples.json')).json();
  } catch (e) {
    missing.push(`the examples (${e.message})`);
  }
  if (examples['demo.src'] === undefined) examples = { ...examples, 'demo.src': fallbackScript };
  let shared = await decodeShared(location.hash);
  if (shared && shared.broken) {
    notice('This shared link cannot be read (it may have been cut short when it was copied): the demo is shown instead.');
    shared = null;
  }
  const menu = $('examples');
  for (const example of Object.keys(examples)) menu.append(new Option(example, example));
  if (shared) {
    $('exec').value = shared.execPrefix;
    $('output').value = shared.outputPrefix;
    menu.value = '';
  } else {
    menu.value = 'demo.src';
  }
  let grammar = null;
  try {
    grammar = await loadGrammar();
  } catch (e) {
    missing.push(`the colouring (${e.message})`);
  }
  if (grammar) {
    monaco.languages.setTokensProvider('blockcfg', {
      getInitialState: () => new GrammarState(vsctm.INITIAL),
      tokenize(line, state) {
        const result = grammar.tokenizeLine(line, state.rule);
        return { endState: new GrammarState(result.ruleStack),
          tokens: result.tokens.map((t) => ({ startIndex: t.startIndex, scopes: t.scopes[t.scopes.length - 1] })) };
      },
    });
  }
  if (missing.length > 0) notice(`The playground works without ${missing.join(' and ')}, which did not load.`, null, true);
  registerProviders();
  // The shared scripts, or those kept, or the demo; a script without a
  // name (a link or a visit of the time when the page held one script) is
  // named by the field.
  const stored = shared ? null : keptScripts();
  const opened = shared || stored || { scripts: [{ name: null, source: examples['demo.src'] }], current: 0 };
  if (stored && (stored.scripts.length > 1 || stored.scripts[0].source !== examples['demo.src'])) menu.value = '';
  for (const { name: given, source } of opened.scripts) {
    let scriptName = validName(given) && !scriptNamed(given) ? given : name();
    for (let n = 2; scriptNamed(scriptName); n++) scriptName = `script${n}.src`;
    addScript(scriptName, source);
  }
  current = Number.isInteger(opened.current) ? Math.min(Math.max(0, opened.current), scripts.length - 1) : 0;
  $('script-name').value = scripts[current].name;
  editor = monaco.editor.create($('editor'), {
    model: scripts[current].model, theme: darkQuery.matches ? 'blockcfg-dark' : 'blockcfg', automaticLayout: true, minimap: { enabled: false }, insertSpaces: true, tabSize: 2,
    renderWhitespace: 'all', unicodeHighlight: { invisibleCharacters: true, ambiguousCharacters: true },
    formatOnType: true,
    // Enter ends a line that is typed whole ("else"), and takes a
    // suggestion only where it changes what is typed.
    acceptSuggestionOnEnter: 'smart',
  });
  applyTheme();
  showScriptTabs();
  await startServerPatiently();
  serving = true;
  $('add-script').onclick = newScript;
  $('remove-script').onclick = removeScript;
  // Only where the writer moves the cursor: typing or a new text leaves
  // the shown file as it is.
  editor.onDidChangeCursorPosition((event) => {
    if (event.reason === monaco.editor.CursorChangeReason.Explicit) linkCursor(event.position.lineNumber);
  });
  $('file').addEventListener('click', (event) => {
    const span = event.target.closest('.from');
    if (span) goToSourceOf(span);
  });
  $('file').addEventListener('keydown', fileKeys);
  for (const id of ['exec', 'output', 'script-name']) $(id).addEventListener('input', () => schedule());
  $('script-name').addEventListener('input', sayName);
  $('flags').addEventListener('change', applyFlags);
  $('fix-all').onclick = fixAll;
  $('apply-fixes').onclick = () => endFixing(true);
  $('drop-fixes').onclick = () => endFixing(false);
  $('report').addEventListener('change', () => showReport());
  $('copy-file').onclick = async () => {
    const file = shownFile();
    if (!file) return;
    try {
      await navigator.clipboard.writeText(new TextDecoder().decode(file.bytes));
      notice(`Copied ${file.path}.`);
    } catch (e) {
      notice(`The clipboard refused ${file.path}: select its text below and copy it.`);
    }
  };
  // An example replaces only an example, or what the writer agrees to lose.
  let shown = menu.value;
  menu.onchange = () => {
    if (examples[menu.value] === undefined) return;
    const { model } = scripts[current];
    const text = model.getValue();
    const own = !Object.values(examples).includes(text) && text.trim() !== '';
    if (own && !confirm(`Replace your script with the example ${menu.value}? Your script is not kept.`)) {
      menu.value = shown;
      return;
    }
    shown = menu.value;
    model.pushEditOperations([], [{ range: model.getFullModelRange(), text: examples[menu.value] }], () => null);
    // The example is shown from its first line, wherever the editor or the
    // page stood.
    editor.setPosition({ lineNumber: 1, column: 1 });
    editor.setScrollPosition({ scrollTop: 0, scrollLeft: 0 });
    showView('script');
    $('editor').scrollIntoView({ block: 'nearest' });
  };
  $('download').onclick = download;
  $('theme').onclick = () => {
    themeChoice = document.documentElement.dataset.theme === 'dark' ? 'light' : 'dark';
    try { localStorage.setItem('blockcfg-playground-theme', themeChoice); } catch (e) { /* for this visit only */ }
    applyTheme();
  };
  $('format').onclick = () => editor.getAction('editor.action.formatDocument').run();
  // Shift+Alt+F formats on every system, as most editors have it; Linux's
  // own Ctrl+Shift+I stays too.
  editor.addCommand(monaco.KeyMod.Shift | monaco.KeyMod.Alt | monaco.KeyCode.KeyF,
    () => editor.getAction('editor.action.formatDocument').run());
  for (const button of document.querySelectorAll('#views button')) button.onclick = () => showView(button.dataset.view);
  showView('script');
  // Long lines wrap on the writer's choice, kept for the next visit.
  const wrap = $('wrap');
  try { wrap.checked = localStorage.getItem('blockcfg-playground-wrap') === 'on'; } catch (e) { /* not kept */ }
  const applyWrap = () => editor.updateOptions({ wordWrap: wrap.checked ? 'on' : 'off' });
  applyWrap();
  wrap.onchange = () => {
    applyWrap();
    try { localStorage.setItem('blockcfg-playground-wrap', wrap.checked ? 'on' : 'off'); } catch (e) { /* for this visit */ }
  };
  // "Copied" only when the clipboard took the link; otherwise the link is
  // shown, selected, to copy by hand.
  $('share').onclick = async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      notice('The link to this script is copied.');
    } catch (e) {
      notice('Copy this link to share the script:', location.href);
    }
  };
  await refresh(performance.now());
  $('loading').hidden = true;
  started = true;
  // Which version runs here, as the programs say it.
  ask({ kind: 'run', program: 'blockcfg-check', args: ['--version'] }).then(({ result }) => {
    if (result) $('version').textContent = `This page runs ${result.stdout.trim()}.`;
  });
  window.playground.ready = true;
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('./sw.js').then(watchForNewVersions, () => {});
}

// A new version of the site, once the browser has it, is said with an offer
// to reload; the script is kept across the reload (the page's storage and
// its link). The site is asked for news when the page is shown again and
// every half hour.
function watchForNewVersions(registration) {
  const offer = (waiting) => {
    if (!waiting || !navigator.serviceWorker.controller) return;
    notice('A new version of the playground is ready.', null, true);
    const reload = document.createElement('button');
    reload.type = 'button';
    reload.id = 'reload';
    reload.textContent = 'Reload, keeping the script';
    reload.onclick = () => {
      keep();
      navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
      waiting.postMessage('take-over');
    };
    $('notice').append(' ', reload);
  };
  offer(registration.waiting);
  registration.addEventListener('updatefound', () => {
    const coming = registration.installing;
    coming.addEventListener('statechange', () => { if (coming.state === 'installed') offer(coming); });
  });
  document.addEventListener('visibilitychange', () => { if (!document.hidden) registration.update().catch(() => {}); });
  setInterval(() => registration.update().catch(() => {}), 30 * 60 * 1000);
}

// Monaco's key for Tab moving the focus is Ctrl+Shift+M on a Mac.
if (/Mac/.test(navigator.platform)) $('tab-hint').firstElementChild.insertAdjacentHTML('afterend', '+<kbd>Shift</kbd>');

// What the browser test reads and drives.
window.playground = { ready: false, monaco, get editor() { return editor; }, get translation() { return translation; },
  get scripts() { return scripts; }, ask, lsp, get restarts() { return restarts; } };
start().catch((e) => failed(String(e && e.message ? e.message : e)));
