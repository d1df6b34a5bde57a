// The playground page: an editor with the project's TextMate grammar, the
// language server in a worker for markers, hover, quick fixes, formatting,
// the outline, definitions, references, rename, completion and the blocks'
// names, and the real translator run on every change, its files
// in tabs and its messages as the command line prints them.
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
import { encodeShared, decodeShared } from './share.js';

self.MonacoEnvironment = { getWorkerUrl: () => './editor.worker.js' };

const uri = 'file:///work/demo.src';
const $ = (id) => document.getElementById(id);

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
const published = [];
// A request's result, or null; `failed` receives the message of an error
// answer, which a rename shows as its reason.
async function lsp(method, params, notification = false, failed = null) {
  const message = { jsonrpc: '2.0', method, params };
  if (!notification) message.id = lspId++;
  const { replies = [] } = await ask({ kind: 'lsp', message });
  let result = null;
  for (const reply of replies) {
    if (reply.method === 'textDocument/publishDiagnostics') published.push(reply.params);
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
function showProblems(diagnostics) {
  const list = $('problems');
  list.replaceChildren();
  const counts = { error: 0, warning: 0 };
  const item = (kind, line, text, code, href, className) => {
    const entry = document.createElement('li');
    if (className) entry.className = className;
    const go = document.createElement('button');
    go.type = 'button';
    const word = document.createElement('span');
    word.className = kind === 'note' ? 'note-word' : kind;
    word.textContent = kind;
    go.append(`${line + 1}: `, word, `: ${text}`);
    go.onclick = () => {
      showView('script');
      editor.revealLineInCenter(line + 1);
      editor.setPosition({ lineNumber: line + 1, column: 1 });
      editor.focus();
    };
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
  for (const d of diagnostics) {
    const kind = d.severity === 1 ? 'error' : d.severity === 2 ? 'warning' : 'note';
    if (kind in counts) counts[kind]++;
    // The name stands as its link, not again at the message's end.
    const suffix = ` [-W${d.code}]`;
    const text = kind === 'warning' && d.message.endsWith(suffix) ? d.message.slice(0, -suffix.length) : d.message;
    item(kind, d.range.start.line, text, kind === 'warning' ? d.code : null, d.codeDescription && d.codeDescription.href);
    for (const r of d.relatedInformation || []) item('note', r.location.range.start.line, r.message, null, null, 'note');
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

function showDiagnostics(model) {
  const last = published.filter((p) => p.uri === uri).pop();
  if (!last) return;
  showProblems(last.diagnostics);
  monaco.editor.setModelMarkers(model, 'blockcfg', last.diagnostics.map((d) => ({
    ...rangeFields(d.range), severity: severities[d.severity] || monaco.MarkerSeverity.Hint,
    // The name links to its entry in the reference, which the hover shows.
    message: d.message, source: d.source,
    code: d.codeDescription ? { value: d.code, target: monaco.Uri.parse(d.codeDescription.href) } : d.code || '',
    relatedInformation: (d.relatedInformation || []).map((r) => ({
      resource: model.uri, message: r.message, ...rangeFields(r.location.range) })),
  })));
  published.length = 0;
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

// ---- The output: one tab per file, and the messages.
let translation = { status: 0, messages: '', files: [] };
let shownTab = 0;
function showTranslation() {
  const tabs = $('tabs');
  tabs.replaceChildren();
  // The tablist's keyboard pattern: one tab stop, the arrows, Home and End
  // move among the files, and the focus stays on the tab shown.
  const focused = tabs.contains(document.activeElement);
  const show = (i) => {
    shownTab = (i + translation.files.length) % translation.files.length;
    showTranslation();
    tabs.children[shownTab].focus();
  };
  translation.files.forEach((file, i) => {
    const tab = document.createElement('button');
    tab.textContent = file.path;
    tab.className = i === shownTab ? 'tab shown' : 'tab';
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-selected', String(i === shownTab));
    tab.setAttribute('aria-controls', 'file');
    tab.tabIndex = i === Math.min(shownTab, translation.files.length - 1) ? 0 : -1;
    tab.onclick = () => show(i);
    tab.onkeydown = (event) => {
      const to = { ArrowRight: i + 1, ArrowDown: i + 1, ArrowLeft: i - 1, ArrowUp: i - 1,
        Home: 0, End: translation.files.length - 1 }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      show(to);
    };
    tabs.append(tab);
  });
  if (focused && tabs.children.length) tabs.children[Math.min(shownTab, tabs.children.length - 1)].focus();
  const file = translation.files[Math.min(shownTab, translation.files.length - 1)];
  $('file').textContent = file ? new TextDecoder().decode(file.bytes) : '';
  $('messages').textContent = translation.messages;
  const quoted = (text) => (/^[A-Za-z0-9_./-]+$/.test(text) ? text : `'${text.replace(/'/g, "'\\''")}'`);
  const { execPrefix, outputPrefix } = prefixes();
  $('command').textContent = `$ blockcfg ${quoted(name())} ${quoted(execPrefix)} ${quoted(outputPrefix)}`;
  $('status').textContent = `exit status ${translation.status}`;
  $('status').className = translation.status === 0 ? 'ok' : 'failed';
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

// The script's file name, as the writer gives it: one name, no folder.
const name = () => {
  const given = $('script-name').value.trim();
  return given && !/[\\/]/.test(given) && given !== '.' && given !== '..' ? given : 'demo.src';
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

// Every change is checked and translated; the time from the change to both
// shown is the page's own measure of a keystroke.
let version = 1;
let model;
let editor;
async function refresh(changeTime) {
  const text = model.getValue();
  const [, result] = await Promise.all([
    lsp('textDocument/didChange', { textDocument: { uri, version: ++version }, contentChanges: [{ text }] }, true),
    ask({ kind: 'translate', name: name(), source: text, ...prefixes() }),
  ]);
  if (result.crashed) return;  // the new worker runs it again
  translation = result.translation;
  showDiagnostics(model);
  showTranslation();
  const elapsed = performance.now() - changeTime;
  $('timing').textContent = `checked and translated in ${elapsed.toFixed(1)} ms`;
  window.playground.lastRefresh = { elapsed, version, shownAt: performance.now() };
  lsp('textDocument/documentSymbol', { textDocument: { uri } }).then(showOutline);
  showReport();
  history.replaceState(null, '', await encodeShared({ source: text, ...prefixes() }));
  keep(text);
}

// The checker's flags, as on its command line: they decide the markers,
// the problems and the report, which is blockcfg-check's own output on
// the script in the form chosen.
const checkerFlags = () => $('flags').value.split(/\s+/).filter(Boolean);
async function applyFlags() {
  await lsp('workspace/didChangeConfiguration', { settings: { blockcfg: { warnings: checkerFlags() } } }, true);
  showDiagnostics(model);
  showReport();
}
// Every certain fix at once, as blockcfg-check --fix makes them: the diff
// first, and the script changed only when the writer applies it (an edit
// that undo takes back).
let fixing = null;
async function fixAll() {
  const source = model.getValue();
  const reply = await ask({ kind: 'fix', name: name(), source, flags: checkerFlags() });
  if (!reply.diff) return;  // the worker stopped, and a new one starts
  if (reply.diff.stdout === '') {
    notice('Nothing to fix: no certain fix applies to this script.');
    return;
  }
  fixing = { source, fixed: reply.fixed };
  const args = [...checkerFlags(), '--fix', '--diff', name()];
  $('report-text').hidden = false;
  $('report-text').textContent = `$ blockcfg-check ${args.join(' ')}\n${reply.diff.stdout}${reply.diff.stderr}`;
  $('fixes-bar').hidden = false;
  showView('files');
  $('apply-fixes').focus();
}
function endFixing(apply) {
  if (apply && fixing && model.getValue() === fixing.source)
    model.pushEditOperations([], [{ range: model.getFullModelRange(), text: fixing.fixed }], () => null);
  else if (apply) notice('Not applied: the script changed since the fixes were made. Press Fix all again.');
  fixing = null;
  $('fixes-bar').hidden = true;
  showReport();
}

async function showReport() {
  if (fixing) return;  // the diff stays until it is applied or dropped
  const form = $('report').value;
  const out = $('report-text');
  out.hidden = !form;
  if (!form) return;
  const args = [...checkerFlags(), ...(form === 'gnu' ? [] : [`--format=${form}`]), name()];
  const { result } = await ask({ kind: 'run', program: 'blockcfg-check', args });
  if (!result || form !== $('report').value) return;
  out.textContent = `$ blockcfg-check ${args.join(' ')}\n${result.stdout}${result.stderr}`;
}

// The script kept for the next visit; where the browser refuses (storage
// full or turned off) the writer is told once how else to keep it.
let keepingRefused = false;
function keep(text) {
  try {
    localStorage.setItem(storageKey, text);
    keepingRefused = false;
  } catch (e) {
    if (keepingRefused) return;
    keepingRefused = true;
    notice('This browser does not keep your script (its storage is full or turned off): '
      + 'share a link or download the files to keep it.', null, true);
  }
}

// The writer's own script, kept in the page's storage and restored on the
// next visit.
const storageKey = 'blockcfg-playground-script';
function storedScript() {
  try { return localStorage.getItem(storageKey); } catch (e) { return null; }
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

function registerProviders() {
  monaco.languages.registerOnTypeFormattingEditProvider('blockcfg', {
    autoFormatTriggerCharacters: ['}'],
    provideOnTypeFormattingEdits: (m, position) => closingBraceEdits(m, position),
  });
  monaco.languages.registerHoverProvider('blockcfg', {
    async provideHover(_, position) {
      const hover = await lsp('textDocument/hover', { textDocument: { uri }, position: toPosition(position) });
      if (!hover) return null;
      return { contents: [{ value: hover.contents.value }], range: hover.range && toRange(hover.range) };
    },
  });
  monaco.languages.registerCodeActionProvider('blockcfg', {
    async provideCodeActions(m, range) {
      const actions = await lsp('textDocument/codeAction', {
        textDocument: { uri },
        range: { start: toPosition(range.getStartPosition()), end: toPosition(range.getEndPosition()) },
        context: { diagnostics: [] },
      });
      return {
        actions: (actions || []).map((a) => ({
          title: a.title, kind: a.kind, isPreferred: a.isPreferred,
          diagnostics: monaco.editor.getModelMarkers({ resource: m.uri })
            .filter((marker) => marker.code === a.diagnostics[0].code),
          edit: { edits: a.edit.changes[uri].map((e) => ({
            resource: m.uri, versionId: m.getVersionId(), textEdit: { range: toRange(e.range), text: e.newText } })) },
        })),
        dispose() {},
      };
    },
  });
  // Formatting by the button, the menu or Shift+Alt+F: where nothing
  // changes, the page says whether the script is formatted already or
  // left as it is, and why.
  monaco.languages.registerDocumentFormattingEditProvider('blockcfg', {
    async provideDocumentFormattingEdits(_, options) {
      const edits = await lsp('textDocument/formatting', { textDocument: { uri }, options });
      if (edits && edits.length > 0) return edits.map((e) => ({ range: toRange(e.range), text: e.newText }));
      const { result } = await ask({ kind: 'format', name: name(), source: model.getValue() });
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
  const at = (position) => ({ textDocument: { uri }, position: toPosition(position) });
  const locations = (found) => (found || []).map((l) => ({ uri: monaco.Uri.parse(l.uri), range: toRange(l.range) }));
  monaco.languages.registerDefinitionProvider('blockcfg', {
    async provideDefinition(_, position) { return locations(await lsp('textDocument/definition', at(position))); },
  });
  monaco.languages.registerReferenceProvider('blockcfg', {
    async provideReferences(_, position, context) {
      return locations(await lsp('textDocument/references',
        { ...at(position), context: { includeDeclaration: context.includeDeclaration } }));
    },
  });
  monaco.languages.registerDocumentHighlightProvider('blockcfg', {
    async provideDocumentHighlights(_, position) {
      return ((await lsp('textDocument/documentHighlight', at(position))) || [])
        .map((h) => ({ range: toRange(h.range), kind: h.kind === 3 ? 2 : 1 }));
    },
  });
  monaco.languages.registerRenameProvider('blockcfg', {
    async resolveRenameLocation(_, position) {
      let reason = null;
      const found = await lsp('textDocument/prepareRename', at(position), false, (m) => { reason = m; });
      return found ? { range: toRange(found.range), text: found.placeholder } : { rejectReason: reason, range: null, text: '' };
    },
    async provideRenameEdits(m, position, newName) {
      let reason = null;
      const edit = await lsp('textDocument/rename', { ...at(position), newName }, false, (e) => { reason = e; });
      if (!edit) return { edits: [], rejectReason: reason };
      return { edits: (edit.changes[uri] || []).map((e) => ({
        resource: m.uri, versionId: m.getVersionId(), textEdit: { range: toRange(e.range), text: e.newText } })) };
    },
  });
  const kinds = { 3: monaco.languages.CompletionItemKind.Function, 6: monaco.languages.CompletionItemKind.Variable,
    14: monaco.languages.CompletionItemKind.Keyword, 15: monaco.languages.CompletionItemKind.Snippet };
  monaco.languages.registerCompletionItemProvider('blockcfg', {
    async provideCompletionItems(m, position) {
      const list = await lsp('textDocument/completion', at(position));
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
    async provideInlayHints(_, range) {
      const hints = await lsp('textDocument/inlayHint', { textDocument: { uri },
        range: { start: toPosition(range.getStartPosition()), end: toPosition(range.getEndPosition()) } });
      return { hints: (hints || []).map((h) => ({ label: h.label, paddingLeft: true,
        position: { lineNumber: h.position.line + 1, column: h.position.character + 1 } })), dispose() {} };
    },
  });
  monaco.languages.registerDocumentSymbolProvider('blockcfg', {
    async provideDocumentSymbols() {
      const convert = (s) => ({ name: s.name, detail: s.detail || '', kind: monaco.languages.SymbolKind.Function,
        range: toRange(s.range), selectionRange: toRange(s.selectionRange), tags: [],
        children: (s.children || []).map(convert) });
      return ((await lsp('textDocument/documentSymbol', { textDocument: { uri } })) || []).map(convert);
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

// The language server of a new worker, with the script open in it; a
// start overtaken by a newer worker goes no further.
async function startServer() {
  const generation = workerGeneration;
  await lsp('initialize', { processId: null, rootUri: null, capabilities: { general: { positionEncodings: ['utf-16'] } },
    initializationOptions: { diagnosticReference: new URL('diagnostics.html', location.href).href, warnings: checkerFlags() } });
  if (generation !== workerGeneration) return false;
  await lsp('initialized', {}, true);
  await lsp('textDocument/didOpen', { textDocument: { uri, languageId: 'blockcfg', version: ++version, text: model.getValue() } },
    true);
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
  const stored = shared ? null : storedScript();
  if (stored !== null && stored !== examples['demo.src']) menu.value = '';
  model = monaco.editor.createModel(shared ? shared.source : stored !== null ? stored : examples['demo.src'], 'blockcfg',
    monaco.Uri.parse(uri));
  editor = monaco.editor.create($('editor'), {
    model, theme: darkQuery.matches ? 'blockcfg-dark' : 'blockcfg', automaticLayout: true, minimap: { enabled: false }, insertSpaces: true, tabSize: 2,
    renderWhitespace: 'all', unicodeHighlight: { invisibleCharacters: true, ambiguousCharacters: true },
    formatOnType: true,
    // Enter ends a line that is typed whole ("else"), and takes a
    // suggestion only where it changes what is typed.
    acceptSuggestionOnEnter: 'smart',
  });
  applyTheme();
  // What the writer types while the translator loads is kept at once.
  const keeping = model.onDidChangeContent(() => keep(model.getValue()));
  await startServerPatiently();
  keeping.dispose();
  model.onDidChangeContent(() => schedule());
  for (const id of ['exec', 'output', 'script-name']) $(id).addEventListener('input', () => schedule());
  $('script-name').addEventListener('input', sayName);
  $('flags').addEventListener('change', applyFlags);
  $('fix-all').onclick = fixAll;
  $('apply-fixes').onclick = () => endFixing(true);
  $('drop-fixes').onclick = () => endFixing(false);
  $('report').addEventListener('change', showReport);
  $('copy-file').onclick = async () => {
    const file = translation.files[Math.min(shownTab, translation.files.length - 1)];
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
    const current = model.getValue();
    const own = !Object.values(examples).includes(current) && current.trim() !== '';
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
      keep(model.getValue());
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
  ask, lsp, get restarts() { return restarts; } };
start().catch((e) => failed(String(e && e.message ? e.message : e)));
