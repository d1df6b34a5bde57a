// The page's first moments. The translator's worker starts at once, and the
// script the page will open (shared in the address, kept from the last
// visit, or the demo) is translated as soon as the module is ready and
// shown plainly. The editor's bundle, much larger, is loaded then, so that
// on a slow link the module does not share the link with it: the editor
// comes as soon as it would have, the translation long before. It takes the
// worker over and shows the page as it works.
import { decodeShared, validName, keptScripts } from './share.js';

const $ = (id) => document.getElementById(id);
const worker = new Worker('./worker.js');
// What the worker says before the page takes it over, for the page.
const early = [];
const boot = { worker, early, shown: null };
window.playgroundBoot = boot;

function showPlainly({ translation }) {
  if (window.playground && window.playground.ready) return;
  const tabs = $('tabs');
  tabs.replaceChildren(...translation.files.map((file, i) => {
    const tab = document.createElement('span');
    tab.className = i === 0 ? 'tab shown' : 'tab';
    tab.textContent = file.path;
    return tab;
  }));
  $('file').textContent = translation.files.length ? new TextDecoder().decode(translation.files[0].bytes) : '';
  $('messages').textContent = translation.messages;
  $('status').textContent = `exit status ${translation.status}`;
  $('status').className = translation.status === 0 ? 'ok' : 'failed';
  boot.shown = performance.now();
}

// The editor's bundle, once: when the module's download is done, after a
// failure of the worker (which the page then shows), or after a while in
// any case.
let editorLoading = false;
function loadEditor() {
  if (editorLoading) return;
  editorLoading = true;
  const script = document.createElement('script');
  script.src = 'main.js';
  document.body.append(script);
}
setTimeout(loadEditor, 4000);

worker.onmessage = (event) => {
  if (event.data.id === 'first' && event.data.translation) showPlainly(event.data);
  else if (!event.data.loaded) early.push(event);
  loadEditor();
};
worker.onerror = (event) => {
  event.preventDefault();
  early.push({ error: event });
  loadEditor();
};

// The scripts the page will open, as it opens them: a script without a
// name has the field's.
async function firstScripts() {
  const shared = await decodeShared(location.hash);
  if (shared && !shared.broken) return shared;
  const prefixes = { execPrefix: $('exec').value, outputPrefix: $('output').value };
  const kept = keptScripts();
  if (kept) return { scripts: kept.scripts, ...prefixes };
  const examples = await fetch('./examples.json').then((r) => (r.ok ? r.json() : {})).catch(() => ({}));
  return examples['demo.src'] === undefined ? null : { scripts: [{ name: null, source: examples['demo.src'] }], ...prefixes };
}

firstScripts().then((opened) => {
  if (!opened) return loadEditor();
  const names = new Set();
  const scripts = opened.scripts.map(({ name, source }) => {
    let given = validName(name) && !names.has(name) ? name : $('script-name').value;
    for (let n = 2; names.has(given); n++) given = `script${n}.src`;
    names.add(given);
    return { name: given, source };
  });
  worker.postMessage({ id: 'first', kind: 'translate', scripts, execPrefix: opened.execPrefix, outputPrefix: opened.outputPrefix });
}).catch(loadEditor);
