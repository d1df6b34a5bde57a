// The playground in a real browser: Debian's Chromium, driven by
// playwright-core, loads the built site (BLOCKCFG_SITE) from 127.0.0.1 and
// is compared with the native programs (BLOCKCFG_BUILD): a mistake marked
// at the checker's line and column, its quick fix applied, the output tabs,
// the downloaded zip, and a shared link. Screenshots go to
// BLOCKCFG_ARTIFACTS; the load time and the time of a keystroke on a
// 5,000-line script are printed, not asserted.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { execFileSync, spawnSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const site = path.resolve(process.env.BLOCKCFG_SITE || path.join(__dirname, 'site'));
const build = path.resolve(process.env.BLOCKCFG_BUILD || path.join(__dirname, '..', '..', 'build'));
const artifacts = path.resolve(process.env.BLOCKCFG_ARTIFACTS || path.join(__dirname, 'screenshots'));
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
fs.mkdirSync(artifacts, { recursive: true });

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf' };
// What the host has sent, in bytes of bodies.
let bytesSent = 0;
let siteVersion = 0;  // above 0: sw.js as a later deployment has it
function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    // As a static host does: the precompressed copy to a browser that takes
    // it, and "not modified" to one that has the file already.
    const brotli = /\bbr\b/.test(request.headers['accept-encoding'] || '') && fs.existsSync(`${file}.br`);
    const stat = fs.statSync(file);
    const later = name === 'sw.js' && siteVersion > 0;
    const tag = later ? `"version-${siteVersion}"` : `"${stat.size}-${stat.mtimeMs}${brotli ? '-br' : ''}"`;
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', ETag: tag, Vary: 'Accept-Encoding' };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    if (brotli) headers['Content-Encoding'] = 'br';
    let body = fs.readFileSync(brotli ? `${file}.br` : file);
    // A new version of the site, as a deployment makes one.
    if (later) {
      body = Buffer.concat([fs.readFileSync(file), Buffer.from(`\n// version ${siteVersion}\n`)]);
      delete headers['Content-Encoding'];
    }
    bytesSent += body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// What the native translator writes for the scripts ({ name, source }),
// run on each in turn in one folder as a shell runs it: each run's status
// and messages, and every file, by path below the folder.
function nativeScripts(scripts, execPrefix, outputPrefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-native-'));
  for (const { name, source } of scripts) fs.writeFileSync(path.join(folder, name), source);
  if (outputPrefix.includes('/')) fs.mkdirSync(path.join(folder, outputPrefix.slice(0, outputPrefix.lastIndexOf('/'))), { recursive: true });
  const runs = scripts.map(({ name }) => {
    const run = spawnSync(path.join(build, 'blockcfg'), [name, execPrefix, outputPrefix], { cwd: folder });
    return { name, status: run.status, messages: run.stderr.toString() };
  });
  const files = {};
  const walk = (dir, prefix) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const full = path.join(dir, name);
      if (fs.statSync(full).isDirectory()) walk(full, `${prefix}${name}/`);
      else if (!scripts.some((script) => script.name === `${prefix}${name}`)) files[`${prefix}${name}`] = fs.readFileSync(full).toString('latin1');
    }
  };
  walk(folder, '');
  fs.rmSync(folder, { recursive: true });
  return { runs, files };
}

// What the native translator writes for the source as demo.src.
function nativeTranslation(source, execPrefix, outputPrefix) {
  const { runs: [run], files } = nativeScripts([{ name: 'demo.src', source }], execPrefix, outputPrefix);
  return { status: run.status, messages: run.messages, files };
}

// blockcfg-check run natively on `source` as demo.src with `args`: what it
// printed, and the script as it left it.
function nativeCheck(source, args) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-check-'));
  fs.writeFileSync(path.join(folder, 'demo.src'), source);
  const run = spawnSync(path.join(build, 'blockcfg-check'), [...args, 'demo.src'], { cwd: folder });
  const script = fs.readFileSync(path.join(folder, 'demo.src'), 'utf8');
  fs.rmSync(folder, { recursive: true });
  return { output: run.stdout.toString() + run.stderr.toString(), script };
}

const mistake = [
  'function menu',
  '{',
  '  echo "café 😀"',
  '  sp_sc_flow_if "é😀" == ready // when set',
  '  {',
  '    show',
  '  }',
  '}',
  '',
].join('\n');

let server;
let browser;
let base;
test.before(async () => {
  server = await serve();
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: browserPath, args: ['--no-sandbox'] });
});
test.after(async () => {
  await browser.close();
  server.close();
});

async function openPage(url) {
  const page = await browser.newPage({ acceptDownloads: true });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  return { page, errors, loaded: Date.now() - started };
}

const markers = (page) => page.evaluate(() => window.playground.monaco.editor.getModelMarkers({})
  .map((m) => ({ code: m.code && m.code.value !== undefined ? m.code.value : m.code, link: m.code && m.code.target ? m.code.target.toString(true) : '',
    line: m.startLineNumber, column: m.startColumn, severity: m.severity })));

// Runs the editor's `action` with the cursor at the line and column.
const runAt = (page, line, column, action) => page.evaluate(([l, c, a]) => {
  const editor = window.playground.editor;
  editor.focus();
  editor.setPosition({ lineNumber: l, column: c });
  editor.trigger('test', a, null);
}, [line, column, action]);

// Does `action` and waits for the page's next check and translation.
async function andRefreshed(page, action) {
  const before = await page.evaluate(() => window.playground.lastRefresh.version);
  await action();
  await page.waitForFunction((v) => window.playground.lastRefresh.version > v, before);
}

const shownFiles = (page) => page.evaluate(() => Object.fromEntries(window.playground.translation.files
  .map((f) => [f.path, String.fromCharCode(...f.bytes)])));

async function setText(page, text) {
  await andRefreshed(page, () => page.evaluate((t) => window.playground.editor.getModel().setValue(t), text));
}

test('the page marks a mistake where the checker does, fixes it, and translates as the command line', async () => {
  const { page, errors, loaded } = await openPage(base);
  console.log(`the page loaded and showed a translation in ${loaded} ms`);
  await page.screenshot({ path: path.join(artifacts, 'loaded.png') });

  // A keystroke, typed into the editor, is checked and translated.
  await setText(page, '');
  await page.click('#editor .view-lines');
  await page.keyboard.type('// typed');
  await page.waitForFunction(() => window.playground.editor.getModel().getValue() === '// typed');

  await setText(page, mistake);
  const checked = JSON.parse(execFileSync(path.join(build, 'blockcfg-check'), ['--format=json', '-'],
    { input: mistake }).toString());
  const expected = checked.find((d) => d.name === 'control-comment');
  const line = mistake.split('\n')[expected.line - 1];
  const utf16Column = Buffer.from(line, 'utf8').subarray(0, expected.column - 1).toString('utf8').length + 1;
  const shown = (await markers(page)).find((m) => m.code === 'control-comment');
  assert.deepStrictEqual({ line: shown.line, column: shown.column }, { line: expected.line, column: utf16Column });
  await page.screenshot({ path: path.join(artifacts, 'marked.png') });

  // The hover links the warning's name to its entry in the reference,
  // which the site serves.
  assert.strictEqual(shown.link, new URL('diagnostics.html#control-comment', page.url()).href);
  await page.evaluate(([l, c]) => {
    window.playground.editor.focus();
    window.playground.editor.setPosition({ lineNumber: l, column: c });
    window.playground.editor.trigger('test', 'editor.action.showHover', null);
  }, [expected.line, utf16Column + 1]);
  const codeLink = page.locator('.monaco-hover a', { hasText: 'control-comment' });
  await codeLink.waitFor();
  await page.keyboard.press('Escape');
  const reference = await browser.newPage();
  await reference.goto(shown.link);
  assert.match(await reference.textContent('section#control-comment h3'), /control-comment\s+warning/);
  assert.match(await reference.textContent('section#control-comment'), /Turning it off/);
  await reference.close();

  // The quick fix, picked from the editor's own menu.
  const version = await page.evaluate(() => window.playground.lastRefresh.version);
  await page.evaluate(([l, c]) => {
    window.playground.editor.focus();
    window.playground.editor.setPosition({ lineNumber: l, column: c });
    window.playground.editor.trigger('test', 'editor.action.quickFix', null);
  }, [expected.line, utf16Column]);
  await page.getByText('Move the comment to a line of its own').waitFor();
  await page.screenshot({ path: path.join(artifacts, 'quick-fix.png') });
  await page.keyboard.press('Enter');
  await page.waitForFunction((v) => window.playground.lastRefresh.version > v, version);
  assert.ok(!(await markers(page)).some((m) => m.code === 'control-comment'), 'the warning stays after its fix');
  const fixed = await page.evaluate(() => window.playground.editor.getModel().getValue());
  assert.ok(fixed.includes('  // when set\n  sp_sc_flow_if'), fixed);

  // The output tabs hold what the native translator writes.
  const native = nativeTranslation(fixed, 'cfg/', 'cfg/');
  const translation = await page.evaluate(() => ({ status: window.playground.translation.status,
    messages: window.playground.translation.messages,
    files: Object.fromEntries(window.playground.translation.files.map((f) => [f.path, String.fromCharCode(...f.bytes)])) }));
  assert.deepStrictEqual(translation, native);
  const tab = await page.textContent('#file');
  assert.strictEqual(tab, Buffer.from(native.files['cfg/demo.cfg'], 'latin1').toString('utf8'));
  await page.screenshot({ path: path.join(artifacts, 'fixed.png') });

  // The zip holds the same files, laid out as the translator writes them.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-zip-'));
  await download.saveAs(path.join(folder, 'out.zip'));
  execFileSync('unzip', ['-q', 'out.zip', '-d', 'out'], { cwd: folder });
  for (const [name, bytes] of Object.entries(native.files))
    assert.strictEqual(fs.readFileSync(path.join(folder, 'out', name)).toString('latin1'), bytes, name);
  assert.strictEqual(execFileSync('unzip', ['-Z1', 'out.zip'], { cwd: folder }).toString().trim().split('\n').length,
    Object.keys(native.files).length);
  fs.rmSync(folder, { recursive: true });

  // The address shares the script: a new page opens with it.
  const shared = page.url();
  assert.ok(shared.includes('#s='), shared);
  const other = await openPage(shared);
  assert.strictEqual(await other.page.evaluate(() => window.playground.editor.getModel().getValue()), fixed);
  await other.page.close();
  // Share says "copied" only where the clipboard took the link, and shows
  // the link to copy by hand otherwise (as a page without that permission).
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
  await page.click('#share');
  await page.waitForFunction(() => !document.getElementById('notice').hidden);
  const said = await page.textContent('#notice');
  if (/copied/.test(said)) {
    assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), page.url());
  } else {
    assert.match(said, /Copy this link/);
    assert.strictEqual(await page.inputValue('#notice input'), page.url());
  }
  // A link cut short says so, and the demo stands instead.
  const cut = await openPage(shared.slice(0, shared.indexOf('#s=') + 12));
  assert.match(await cut.page.textContent('#notice'), /cannot be read/);
  assert.strictEqual(await cut.page.isVisible('#notice'), true);
  await cut.page.close();

  // A failure shows the translator's messages and status, as it prints them.
  await setText(page, 'function f\n  say\n');
  const failed = nativeTranslation('function f\n  say\n', 'cfg/', 'cfg/');
  assert.strictEqual(failed.status, 1);
  assert.deepStrictEqual(await page.evaluate(() => ({ status: window.playground.translation.status,
    messages: window.playground.translation.messages })), { status: failed.status, messages: failed.messages });
  // Format on a script that does not translate shows why, as blockcfg-fmt
  // prints it.
  const fmtFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-fmt-'));
  fs.writeFileSync(path.join(fmtFolder, 'demo.src'), 'function f\n  say\n');
  const refused = spawnSync(path.join(build, 'blockcfg-fmt'), ['demo.src'], { cwd: fmtFolder });
  fs.rmSync(fmtFolder, { recursive: true });
  assert.strictEqual(refused.status, 1);
  await page.click('#format');
  await page.waitForFunction(() => /Not formatted/.test(document.getElementById('notice').textContent));
  assert.strictEqual(await page.textContent('#messages'), refused.stderr.toString());
  await page.screenshot({ path: path.join(artifacts, 'failed.png') });
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('editing as people expect: Ctrl+/ comments lines, the writer\'s script is kept and asked for', async () => {
  const { page, errors } = await openPage(base);
  await setText(page, 'function f\n{\n  say hi\n  say ho\n}\n');
  // Ctrl+/ on two lines: '// ' at the start of their text, and back.
  await page.evaluate(() => {
    const editor = window.playground.editor;
    editor.setSelection(new window.playground.monaco.Selection(3, 1, 4, 9));
    editor.focus();
  });
  await page.keyboard.press('Control+Slash');
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().getValue()),
    'function f\n{\n  // say hi\n  // say ho\n}\n');
  await page.keyboard.press('Control+Slash');
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().getValue()),
    'function f\n{\n  say hi\n  say ho\n}\n');
  // Picking an example asks first; declined, the script stays.
  const own = await page.evaluate(() => window.playground.editor.getModel().getValue());
  const options = await page.$$eval('#examples option', (all) => all.map((o) => o.value).filter(Boolean));
  page.once('dialog', (dialog) => dialog.dismiss());
  await page.selectOption('#examples', options[options.length - 1]);
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().getValue()), own);
  // The next visit, without a shared link, finds it again.
  await page.waitForFunction(() => localStorage.getItem('blockcfg-playground-script') !== null);
  await page.goto(base);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().getValue()), own);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// A script typed key by key, as a writer types it (each line's own words,
// Enter, a '}' on a line of its own), is the script meant: no brace is
// closed for the writer, so none is doubled, and it translates as the
// script written out does (the formatter sets the indentation).
test('typing a script key by key gives the script typed', async () => {
  const { page, errors } = await openPage(base);
  const intended = ['function menu', '{', '  say hi', '  sp_sc_flow_if "$x" == "1"', '  {', '    echo "one"',
    '    sp_sc_flow_while busy', '    {', '      wait 1', '    }', '  }', '  else', '  {', '    echo two', '  }', '}',
    'function other', '{', '  say "bye"', '}', ''].join('\n');
  await setText(page, '');
  await page.click('#editor .view-lines');
  // At a fast typist's pace, 40 keys a second: the editor reads a line's
  // braces as it tokenizes it, a moment after each key.
  for (const line of intended.split('\n').slice(0, -1)) {
    await page.keyboard.type(line.trim(), { delay: 25 });
    await page.keyboard.press('Enter', { delay: 25 });
  }
  // Exactly the script meant, indentation included: Enter after '{'
  // indents, a '}' moves out to its '{', and nothing else is added.
  const typed = await page.evaluate(() => window.playground.editor.getModel().getValue());
  assert.strictEqual(typed, intended);
  assert.deepStrictEqual(nativeTranslation(typed, 'cfg/', 'cfg/'), nativeTranslation(intended, 'cfg/', 'cfg/'));
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// The names of the script through the editor's own commands: going to a
// call's function, renaming it everywhere, completing a call, and each
// block's console variable shown after its brace.
test('definition, rename, completion and the blocks\' names in the editor', async () => {
  const { page, errors } = await openPage(base);
  const script = 'function menu\n{\n  sp_sc_flow_if ready\n  {\n    sp_sc_exec_cvar hud_flash\n  }\n}\n' +
    'function hud_flash\n{\n  say flash\n}\n';
  await setText(page, script);
  const run = (line, column, action) => runAt(page, line, column, action);
  await run(5, 24, 'editor.action.revealDefinition');
  await page.waitForFunction(() => window.playground.editor.getPosition().lineNumber === 8);

  const version = await page.evaluate(() => window.playground.lastRefresh.version);
  await run(8, 12, 'editor.action.rename');
  const box = page.locator('.rename-box input');
  await box.waitFor();
  await box.fill('hud_blink');
  await page.keyboard.press('Enter');
  await page.waitForFunction((v) => window.playground.lastRefresh.version > v, version);
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().getValue()),
    script.replaceAll('hud_flash', 'hud_blink'));

  await page.evaluate(() => {
    const editor = window.playground.editor;
    editor.executeEdits('test', [{ range: new window.playground.monaco.Range(5, 21, 5, 30), text: 'hu' }]);
    editor.setPosition({ lineNumber: 5, column: 23 });
    editor.focus();
  });
  await run(5, 23, 'editor.action.triggerSuggest');
  await page.locator('.suggest-widget .monaco-list-row', { hasText: 'hud_blink' }).waitFor();
  await page.keyboard.press('Escape');

  await page.locator('#editor .view-lines', { hasText: 'menu_1' }).waitFor();
  await page.screenshot({ path: path.join(artifacts, 'names.png') });
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// Every file a run writes is shown and zipped, wherever the output prefix
// puts it; the prefix's folders are made as mkdir -p makes them.
test('outputs outside the script\'s folder are shown and zipped', async () => {
  const { page, errors } = await openPage(base);
  const source = 'function f\n{\n  say hi\n}\n';
  await setText(page, source);
  const native = nativeTranslation(source, 'cfg/', 'out/');
  for (const [prefix, expected] of [['../', ['../demo.cfg', '../demo_f.cfg']], ['/tmp/', ['/tmp/demo.cfg', '/tmp/demo_f.cfg']],
    ['a/../b/', ['a/../b/demo.cfg', 'a/../b/demo_f.cfg']]]) {
    await andRefreshed(page, () => page.fill('#output', prefix));
    const shown = await page.evaluate(() => ({ status: window.playground.translation.status,
      paths: window.playground.translation.files.map((f) => f.path) }));
    assert.deepStrictEqual(shown, { status: 0, paths: expected }, prefix);
    assert.deepStrictEqual(await page.$$eval('#tabs .tab', (tabs) => tabs.map((t) => t.textContent)), expected);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-outside-'));
    await download.saveAs(path.join(folder, 'out.zip'));
    const entries = execFileSync('unzip', ['-Z1', 'out.zip'], { cwd: folder }).toString().trim().split('\n');
    assert.ok(entries.every((e) => !e.startsWith('/') && !e.split('/').includes('..')), entries.join(' '));
    assert.strictEqual(entries.length, 2, entries.join(' '));
    execFileSync('unzip', ['-q', 'out.zip', '-d', 'out'], { cwd: folder });
    const index = entries.find((e) => e.endsWith('/demo.cfg') || e === 'demo.cfg');
    assert.strictEqual(fs.readFileSync(path.join(folder, 'out', index)).toString('latin1'), native.files['out/demo.cfg']);
    fs.rmSync(folder, { recursive: true });
  }
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// The page says it is loading, and where the translator cannot be loaded
// it says so in a banner, with no error left unhandled.
test('a translator that cannot be loaded is a banner, not empty panes', async () => {
  // Refused, or a host's error page in its place: said in words.
  for (const [answer, said] of [[(route) => route.abort(), /could not load the translator \(Failed to fetch\)/],
    [(route) => route.fulfill({ status: 404, contentType: 'text/html', body: '<html>Not found</html>' }),
      /could not load the translator \(blockcfg_playground\.wasm: 404 Not Found\)/]]) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.route('**/blockcfg_playground.wasm', answer);
    await page.goto(base);
    await page.waitForSelector('#failure:not([hidden])', { timeout: 30000 });
    assert.match(await page.textContent('#failure'), said);
    assert.strictEqual(await page.isVisible('#loading'), false);
    assert.deepStrictEqual(errors, []);
    await context.close();
  }
});

// The examples and the colouring are optional: missing (the host answers
// with its error page), the page still translates, with the demo it keeps
// for itself, and says what did not load.
test('without its examples and colouring the page works and says what is missing', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  for (const missing of ['**/examples.json', '**/blockcfg.tmLanguage.json', '**/onig.wasm'])
    await page.route(missing, (route) => route.fulfill({ status: 404, contentType: 'text/html', body: '<html>Not found</html>' }));
  await page.goto(base);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  const said = await page.textContent('#notice');
  assert.match(said, /works without the examples \(\.\/examples\.json: 404[^)]*\) and the colouring/);
  assert.strictEqual(await page.isVisible('#failure'), false);
  assert.strictEqual(await page.textContent('#status'), 'exit status 0');
  assert.ok((await page.evaluate(() => window.playground.translation.files.length)) >= 2);
  assert.deepStrictEqual(errors, []);
  await context.close();
});

// Where the browser keeps nothing (storage full or turned off), the writer
// is told once how to keep the script.
test('a browser that keeps nothing is said once', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
  });
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  await setText(page, 'function a\n{\n}\n');
  assert.match(await page.textContent('#notice'), /does not keep your script .*share a link or download/);
  await context.close();
});

// A worker that fails once the page works (a trap in the module) is
// replaced: the writer is told, the script is kept, and the page checks
// and translates it again.
test('a worker that stops is started again, and the script kept', async () => {
  const { page, errors } = await openPage(base);
  await setText(page, 'function kept\n{\n  say hi\n}\n');
  const before = await page.evaluate(() => window.playground.lastRefresh.version);
  await page.evaluate(() => window.playground.ask({ kind: 'crash' }));
  await page.waitForFunction((v) => window.playground.restarts === 1 && window.playground.lastRefresh.version > v, before);
  assert.match(await page.textContent('#notice'), /^The translator stopped \(.*unreachable.*\) and was started again; your script is kept\.$/);
  assert.strictEqual(await page.isVisible('#notice'), true);
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getValue()), 'function kept\n{\n  say hi\n}\n');
  assert.strictEqual(await page.textContent('#status'), 'exit status 0');
  await setText(page, 'function after\n{\n}\n');
  assert.ok((await page.evaluate(() => window.playground.translation.files.map((f) => f.path))).includes('cfg/demo_after.cfg'));
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// A translator whose download never finishes: what the writer types
// meanwhile is kept, and after a while the page says so and offers to load
// it again, which then works.
test('a download that never finishes keeps the script and offers a retry', async () => {
  const context = await browser.newContext();
  await context.addInitScript(() => { window.playgroundLoadPatience = 1500; });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  let hang = true;
  const held = [];
  await page.route('**/blockcfg_playground.wasm', (route) => (hang ? held.push(route) : route.continue()));
  await page.goto(base);
  await page.waitForFunction(() => window.playground && window.playground.editor);
  await page.evaluate(() => window.playground.editor.getModel().setValue('function typed\n{\n}\n'));
  assert.strictEqual(await page.evaluate(() => localStorage.getItem('blockcfg-playground-script')), 'function typed\n{\n}\n');
  await page.waitForSelector('#retry', { timeout: 30000 });
  assert.match(await page.textContent('#notice'), /taking long to load; your script is kept/);
  hang = false;
  await page.click('#retry');
  await page.waitForFunction(() => window.playground.ready, null, { timeout: 30000 });
  assert.strictEqual(await page.textContent('#status'), 'exit status 0');
  assert.ok((await page.evaluate(() => window.playground.translation.files.map((f) => f.path))).includes('cfg/demo_typed.cfg'));
  assert.strictEqual(await page.isVisible('#notice'), false);
  assert.deepStrictEqual(errors, []);
  for (const route of held) route.abort().catch(() => {});
  await context.close();
});

// A new version of the site reaches an open tab: the page says it is ready
// and, asked, reloads into it with the script kept.
test('a new version of the site is offered to an open tab, the script kept', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  siteVersion = 0;
  await page.goto(base);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => window.playground && window.playground.ready && navigator.serviceWorker.controller,
    null, { timeout: 30000 });
  await setText(page, 'function mine\n{\n}\n');
  siteVersion = 2;
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await page.waitForSelector('#reload', { timeout: 30000 });
  assert.match(await page.textContent('#notice'), /A new version of the playground is ready/);
  await Promise.all([page.waitForNavigation(), page.click('#reload')]);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getValue()), 'function mine\n{\n}\n');
  siteVersion = 0;
  assert.deepStrictEqual(errors, []);
  await context.close();
});

// Every problem in a list under the editor, with its line and its name
// linked to the reference; a press moves the cursor there, and the count
// stands beside the translator's status. On a phone too, without a hover.
test('the problems list shows every diagnostic and leads to its line', async () => {
  for (const size of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
    const { page, errors } = await openPage(base);
    await page.setViewportSize(size);
    await setText(page, mistake);
    const checked = JSON.parse(execFileSync(path.join(build, 'blockcfg-check'), ['--format=json', '-'],
      { input: mistake }).toString());
    const shown = await page.$$eval('#problems li:not(.note) button', (all) => all.map((b) => b.textContent));
    assert.strictEqual(shown.length, checked.length);
    for (const [i, d] of checked.entries()) assert.strictEqual(shown[i], `${d.line}: ${d.severity}: ${d.message}`);
    const notes = checked.reduce((n, d) => n + d.notes.length, 0);
    assert.strictEqual((await page.$$('#problems li.note')).length, notes);
    const warning = checked.find((d) => d.severity === 'warning');
    assert.strictEqual(await page.getAttribute(`#problems a >> text=-W${warning.name}`, 'href'),
      new URL(`diagnostics.html#${warning.name}`, base).href);
    const errorsCount = checked.filter((d) => d.severity === 'error').length;
    const warnings = checked.length - errorsCount;
    assert.match(await page.textContent('#problem-count'), new RegExp(`checker: .*${warnings} warning`));
    const last = checked[checked.length - 1];
    // A phone shows the list on its own; a press on a problem shows the
    // script again, at its line.
    if (size.width < 700) await page.click('#views button[data-view=problems]');
    await page.locator('#problems li:not(.note) button').nth(checked.length - 1).click();
    assert.strictEqual(await page.evaluate(() => window.playground.editor.getPosition().lineNumber), last.line);
    if (size.width < 700) assert.ok(await page.isVisible('#editor'));
    await setText(page, 'function clean\n{\n}\n');
    assert.strictEqual(await page.textContent('#problem-count'), 'checker: no problems');
    assert.strictEqual((await page.$$('#problems li')).length, 0);
    assert.deepStrictEqual(errors, []);
    await page.close();
  }
});

// A phone shows the script, its problems or the files, one at a time, each
// a tap away and at the top of the screen; every control is at least 44 px
// tall, the keyboard's hint is not shown, and long lines wrap on request.
test('a phone switches between the script, its problems and the files', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(base);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  await setText(page, mistake);
  assert.ok(await page.isVisible('#editor'));
  assert.ok(!(await page.isVisible('#tabs')));
  assert.ok(!(await page.isVisible('#tab-hint')), 'the Ctrl+M hint shows on a touch screen');
  await page.tap('#views button[data-view=files]');
  assert.ok(!(await page.isVisible('#editor')));
  const tab = await page.locator('#tabs .tab').first().boundingBox();
  assert.ok(tab && tab.y + tab.height <= 844, `the first output file's tab is at ${tab && tab.y} px`);
  await page.tap('#views button[data-view=problems]');
  const problem = await page.locator('#problems li:not(.note) button').first().boundingBox();
  assert.ok(problem && problem.y + problem.height <= 844, `the first problem is at ${problem && problem.y} px`);
  assert.match(await page.textContent('#views button[data-view=problems]'), /\(\d+\)/);
  // Every control a finger presses, on each of the three screens.
  for (const view of ['script', 'problems', 'files']) {
    await page.tap(`#views button[data-view=${view}]`);
    const small = await page.evaluate(() => [...document.querySelectorAll(
      'header button, header select, header input, header a, header label, #views button, .tab, #copy-file, #problems button, #outline button, #scripts-bar button')]
      .filter((e) => e.offsetParent !== null && e.type !== 'checkbox')
      .map((e) => ({ what: e.id || e.textContent.trim().slice(0, 20), height: e.getBoundingClientRect().height }))
      .filter((e) => e.height < 44));
    assert.deepStrictEqual(small, [], `${view}: controls under 44 px`);
  }
  await page.tap('#views button[data-view=script]');
  const wrapped = () => page.evaluate(() => window.playground.editor.getOption(window.playground.monaco.editor.EditorOption.wordWrap));
  assert.strictEqual(await wrapped(), 'off');
  await page.tap('#wrap');
  assert.strictEqual(await wrapped(), 'on');
  await page.screenshot({ path: path.join(artifacts, 'phone-views.png') });
  assert.deepStrictEqual(errors, []);
  await context.close();
});

// Formatting by its key says why nothing changed, as the button does; an
// example picked while the editor stood far down is shown from its top.
test('Shift+Alt+F on a script it leaves alone, and an example picked while scrolled', async () => {
  const { page, errors } = await openPage(base);
  await setText(page, 'set volume 5\nfunction f\n{\n say hi\n}\n');
  await page.click('#editor .view-lines');
  await page.keyboard.press('Shift+Alt+F');
  await page.waitForSelector('#notice:not([hidden])');
  assert.match(await page.textContent('#notice'), /^Not formatted: /);
  assert.match(await page.textContent('#messages'), /Unknown line/);
  await setText(page, 'function f\n{\n  say hi\n}\n');
  await page.click('#editor .view-lines');
  await page.keyboard.press('Shift+Alt+F');
  await page.waitForFunction(() => /^Formatted already/.test(document.querySelector('#notice').textContent));
  const long = Array.from({ length: 400 }, (_, i) => `function f${i}\n{\n  say ${i}\n}\n`).join('');
  await setText(page, long);
  await page.evaluate(() => window.playground.editor.revealLine(1500));
  assert.ok(await page.evaluate(() => window.playground.editor.getScrollTop()) > 1000);
  page.once('dialog', (dialog) => dialog.accept());
  await page.selectOption('#examples', 'demo.src');
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getScrollTop()), 0);
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getVisibleRanges()[0].startLineNumber), 1);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// The checker's flags in the page act as on its command line: on the
// markers and the problems, and on the report, which is byte for byte the
// native checker's in each form.
test('the checker\'s flags and its report in each form', async () => {
  const { page, errors } = await openPage(base);
  const script = 'function f\n{\n  say hi\n}\nfunction g\n{\n  f\n}\n';
  await setText(page, script);
  const severityOf = async () => (await markers(page)).map((m) => m.severity);
  assert.deepStrictEqual(await severityOf(), [4]);  // a warning
  const flags = async (text) => {
    await page.fill('#flags', text);
    await page.press('#flags', 'Enter');
  };
  await flags('-Werror');
  await page.waitForFunction(() => window.playground.monaco.editor.getModelMarkers({}).every((m) => m.severity === 8));
  assert.match(await page.textContent('#problem-count'), /1 error/);
  for (const form of ['gnu', 'json', 'sarif']) {
    await page.selectOption('#report', form);
    const args = ['-Werror', ...(form === 'gnu' ? [] : [`--format=${form}`])];
    await page.waitForFunction((a) => document.querySelector('#report-text').textContent.startsWith(`$ blockcfg-check ${a}\n`),
      [...args, 'demo.src'].join(' '));
    const shown = await page.textContent('#report-text');
    const expected = nativeCheck(script, args).output;
    // The native checker links each rule to the reference beside it; the
    // page's has none beside it, and links none.
    const unlinked = (text) => text.split('\n').filter((l) => !l.includes('"helpUri"')).join('\n');
    assert.strictEqual(unlinked(shown.slice(shown.indexOf('\n') + 1)), unlinked(expected));
  }
  await flags('-Wno-bare-call');
  await page.waitForFunction(() => window.playground.monaco.editor.getModelMarkers({}).length === 0);
  assert.strictEqual(await page.textContent('#problem-count'), 'checker: no problems');
  await flags('-Wbare-cal');
  await page.waitForFunction(() => /'-Wbare-cal'/.test(document.querySelector('#notice').textContent));
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// Fix all shows the diff blockcfg-check --fix --diff prints, and applies
// what blockcfg-check --fix writes, only when asked; undo takes it back.
test('fix all shows the diff first and applies the native checker\'s fixes', async () => {
  const { page, errors } = await openPage(base);
  const script = 'function f\n{\n  sp_sc_flow_if x\n  {\n    say a\n  } else {\n    say b\n  }\n}\n';
  await setText(page, script);
  const diff = nativeCheck(script, ['--fix', '--diff']).output;
  const fixed = nativeCheck(script, ['--fix']).script;
  assert.notStrictEqual(fixed, script);
  await page.click('#fix-all');
  await page.waitForSelector('#fixes-bar:not([hidden])');
  assert.strictEqual(await page.textContent('#report-text'), `$ blockcfg-check --fix --diff demo.src\n${diff}`);
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().getValue()), script);
  await andRefreshed(page, () => page.click('#apply-fixes'));
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().getValue()), fixed);
  assert.ok(await page.isHidden('#fixes-bar'));
  await page.click('#fix-all');
  await page.waitForFunction(() => /^Nothing to fix/.test(document.querySelector('#notice').textContent));
  await page.evaluate(() => window.playground.editor.trigger('test', 'undo', null));
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().getValue()), script);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// Light or dark by the system's setting, and by the toggle; screenshots of
// both, on a desktop and a phone, are kept.
test('the page follows the system\'s dark setting, and the toggle', async () => {
  for (const [label, viewport] of [['desktop', { width: 1280, height: 800 }], ['phone', { width: 390, height: 844 }]]) {
    const context = await browser.newContext({ colorScheme: 'dark', viewport });
    const page = await context.newPage();
    await page.goto(base);
    await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
    const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.strictEqual(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    const dark = await background();
    await page.screenshot({ path: path.join(artifacts, `${label}-dark.png`) });
    // The editor takes the width, and typing in it translates.
    const box = await page.locator('#editor').boundingBox();
    assert.ok(box.width >= Math.min(300, viewport.width / 3), `${label}: the editor is ${box.width} px wide`);
    const before = await page.evaluate(() => window.playground.lastRefresh.version);
    await page.click('#editor .view-lines');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('// typed\n');
    await page.waitForFunction((v) => window.playground.lastRefresh.version > v, before);
    if (label === 'desktop') {
      // Dragging the corner of the script's side resizes the two sides.
      const left = await page.locator('#left').boundingBox();
      await page.mouse.move(left.x + left.width - 3, left.y + left.height - 3);
      await page.mouse.down();
      await page.mouse.move(left.x + left.width - 203, left.y + left.height - 3, { steps: 5 });
      await page.mouse.up();
      const resized = await page.locator('#left').boundingBox();
      assert.ok(resized.width < left.width - 100, `the script's side is ${resized.width} px, was ${left.width}`);
    }
    await page.click('#theme');
    assert.strictEqual(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
    assert.notStrictEqual(await background(), dark);
    await page.screenshot({ path: path.join(artifacts, `${label}-light.png`) });
    await context.close();
  }
});

// Many files scroll in their strip, with the status and the messages in
// view; the shown file copies; the script's name is the writer's, and the
// command line and the zip follow it.
test('many files, copying a file, and the script\'s name', async () => {
  const { page, errors } = await openPage(base);
  const lines = [];
  for (let i = 0; i < 293; i++) lines.push(`function f${i}`, '{', '  say hi', '}');
  await setText(page, lines.join('\n') + '\n');
  const strip = await page.locator('#tabs').boundingBox();
  assert.ok(strip.height < 120, `the strip of tabs is ${strip.height} px high`);
  const messages = await page.locator('#messages').boundingBox();
  assert.ok(messages.y + 20 < page.viewportSize().height, 'the messages are below the fold');
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
  await page.click('#copy-file');
  assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), await page.textContent('#file'));
  assert.match(await page.textContent('#notice'), /^Copied /);
  await andRefreshed(page, () => page.fill('#script-name', 'menu.src'));
  assert.match(await page.textContent('#command'), /^\$ blockcfg menu\.src /);
  const files = await page.evaluate(() => window.playground.translation.files.map((f) => f.path));
  assert.strictEqual(files[0], 'cfg/menu.cfg');
  // The tabs count as a writer counts: f2 before f10.
  assert.deepStrictEqual(files.slice(1, 4), ['cfg/menu_f0.cfg', 'cfg/menu_f1.cfg', 'cfg/menu_f2.cfg']);
  assert.strictEqual(files[11], 'cfg/menu_f10.cfg');
  // A notice goes at the next edit.
  await setText(page, lines.join('\n') + '\n// edited\n');
  assert.strictEqual(await page.isVisible('#notice'), false);
  // The version the page runs is said, as the programs say it.
  assert.match(await page.textContent('#version'), /^This page runs blockcfg-check \d+\.\d+\.\d+\.$/);
  // A name that is no file name is said, not replaced in silence.
  await andRefreshed(page, () => page.fill('#script-name', 'a/b.src'));
  assert.match(await page.textContent('#notice'), /'a\/b\.src' is no file name of its own .* translated as demo\.src/);
  assert.strictEqual(await page.getAttribute('#script-name', 'aria-invalid'), 'true');
  // A name with a space is quoted as a shell takes it.
  await andRefreshed(page, () => page.fill('#script-name', 'my menu.src'));
  assert.match(await page.textContent('#command'), /^\$ blockcfg 'my menu\.src' /);
  await page.fill('#script-name', 'menu.src');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.strictEqual(download.suggestedFilename(), 'menu.zip');
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// The first visit on a slow link, as a host that sends the precompressed
// copies serves it: printed, not asserted.
// What the host sends for a first visit: up to the first translation on
// screen, then with the offline copy, which takes what the page loaded
// from the browser's cache.
// The translator's worker starts beside the editor's larger bundle, and
// the script's translation is shown as soon as the module is ready, before
// the editor is. The times are printed, not checked: they measure the link.
// Several scripts side by side, as writers keep them: each translated in
// turn as a shell runs the translator on them, the checks across them in
// the problems list and the report, and all of them in the link and kept
// for the next visit.
test('several scripts at once: translated in turn, checked together, shared and kept', async () => {
  const { page, errors } = await openPage(base);
  page.on('dialog', (dialog) => dialog.accept());
  const scripts = [{ name: 'a.src', source: 'function menu\n{\n  say hi\n}\n' },
    { name: 'b.src', source: 'function open\n{\n  sp_sc_exec_cvar Menu\n  sp_sc_exec_cvar menu\n}\n' }];
  await setText(page, scripts[0].source);
  await andRefreshed(page, () => page.fill('#script-name', 'a.src'));
  await andRefreshed(page, () => page.click('#add-script'));
  assert.deepStrictEqual(await page.$$eval('#scripts [role=tab]', (all) => all.map((t) => t.textContent)), ['a.src', 'script2.src']);
  await setText(page, scripts[1].source);
  await andRefreshed(page, () => page.fill('#script-name', 'b.src'));
  const native = nativeScripts(scripts, 'cfg/', 'cfg/');
  assert.deepStrictEqual(await shownFiles(page), native.files);
  assert.strictEqual(await page.textContent('#command'), '$ blockcfg a.src cfg/ cfg/; blockcfg b.src cfg/ cfg/');
  assert.strictEqual(await page.textContent('#messages'), native.runs.map((r) => `$ blockcfg ${r.name} cfg/ cfg/\n${r.messages}`).join(''));
  assert.strictEqual(await page.textContent('#status'), 'exit status 0, 0');

  // The misspelt call of the other script's function, which neither
  // script shows alone, with its note in the other script; the report is
  // the checker's on both.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-two-'));
  for (const t of scripts) fs.writeFileSync(path.join(folder, t.name), t.source);
  const check = (args) => spawnSync(path.join(build, 'blockcfg-check'), [...args, 'a.src', 'b.src'], { cwd: folder });
  const together = JSON.parse(check(['--format=json']).stdout);
  assert.strictEqual(together.length, 1);
  const [call] = together;
  await page.waitForFunction(() => document.querySelectorAll('#problems li').length === 2);
  assert.deepStrictEqual(await page.$$eval('#problems li button', (all) => all.map((b) => b.textContent)),
    [`b.src:${call.line}: warning: ${call.message}`, `a.src:${call.notes[0].line}: note: ${call.notes[0].message}`]);
  await page.locator('#problems li.note button').click();
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getModel().uri.path), '/work/a.src');
  assert.strictEqual(await page.inputValue('#script-name'), 'a.src');
  await page.selectOption('#report', 'gnu');
  await page.waitForFunction(() => document.querySelector('#report-text').textContent.includes('did you mean'));
  const gnu = check([]);
  assert.strictEqual(await page.textContent('#report-text'), `$ blockcfg-check a.src b.src\n${gnu.stdout}${gnu.stderr}`);
  fs.rmSync(folder, { recursive: true });

  // Go to definition from one script leads into the other.
  const run = (line, column, action) => runAt(page, line, column, action);
  await page.click('#scripts [role=tab] >> text=b.src');
  await run(4, 20, 'editor.action.revealDefinition');
  await page.waitForFunction(() => window.playground.editor.getModel().uri.path === '/work/a.src');
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getPosition().lineNumber), 1);

  // The link shares both, and a new visit finds both kept.
  const shared = await browser.newPage();
  await shared.goto(page.url());
  await shared.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  const opened = (p) => p.evaluate(() => window.playground.scripts.map((t) => ({ name: t.name, source: t.model.getValue() })));
  assert.deepStrictEqual(await opened(shared), scripts);
  assert.deepStrictEqual(await shownFiles(shared), native.files);
  await shared.close();
  await page.goto(base);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  assert.deepStrictEqual(await opened(page), scripts);

  // A rename of the function changes its header and the call in the
  // other script, in one edit.
  await andRefreshed(page, async () => {
    await run(1, 11, 'editor.action.rename');
    await page.locator('.rename-box input').fill('menus');
    await page.keyboard.press('Enter');
  });
  scripts[0].source = scripts[0].source.replace('menu', 'menus');
  scripts[1].source = scripts[1].source.replace('cvar menu\n', 'cvar menus\n');
  await page.waitForFunction((b) => window.playground.scripts[1].model.getValue() === b, scripts[1].source);
  assert.deepStrictEqual(await opened(page), scripts);

  // Removing one leaves the other alone, its warnings gone with it.
  await page.click('#scripts [role=tab] >> text=b.src');
  await andRefreshed(page, () => page.click('#remove-script'));
  assert.deepStrictEqual(await opened(page), [scripts[0]]);
  assert.strictEqual(await page.textContent('#command'), '$ blockcfg a.src cfg/ cfg/');
  await page.waitForFunction(() => document.querySelectorAll('#problems li').length === 0);
  assert.ok(await page.isHidden('#remove-script'));
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// A line of a function file leads to the statement it comes from, and the
// cursor on a statement to the line it became, by mouse and by keyboard.
test('output lines lead to their source lines, and the other way', async () => {
  const { page, errors } = await openPage(base);
  const source = ['function menu', '{', '  say hi', '  sp_sc_flow_if a', '  {', '    show', '  }', '  else', '  {',
    '    hide', '  }', '}', ''].join('\n');
  await setText(page, source);
  await page.click('#tabs [role=tab] >> text=cfg/demo_menu.cfg');
  const lineOf = (text) => page.locator('#file .from', { hasText: text }).first();
  // The statement, the conditional (its own line), and a nested block's
  // statement: each selects its source line whole.
  for (const [output, line] of [['"say hi%0A"', 3], ['sp_sc_flow_if a', 4], ['"show"', 6], ['zero menu_2', 8],
    ['sp_sc_cvar_unescape menu menu', 12]]) {
    await lineOf(output).click();
    const selection = await page.evaluate(() => {
      const s = window.playground.editor.getSelection();
      return [s.startLineNumber, s.startColumn, s.endLineNumber, s.endColumn];
    });
    assert.deepStrictEqual(selection, [line, 1, line, source.split('\n')[line - 1].length + 1], output);
  }
  // The index file's line leads to the header.
  await page.click('#tabs [role=tab] >> text=cfg/demo.cfg');
  await page.locator('#file .from').first().click();
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getSelection().startLineNumber), 1);
  // The cursor on a statement marks what it became, in the file that has it.
  await page.click('#editor .view-line >> nth=9');
  assert.strictEqual(await page.textContent('#tabs .shown'), 'cfg/demo_menu.cfg');
  assert.deepStrictEqual(await page.$$eval('#file .linked', (all) => all.map((s) => s.textContent)),
    ['sp_sc_cvar_append menu_2 "hide"\r']);
  // The keyboard: the arrows move the mark, Enter goes to its source.
  await page.focus('#file');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  assert.deepStrictEqual(await page.evaluate(() => window.playground.editor.getSelection().startLineNumber), 8);
  // A failed run links what it wrote.
  await setText(page, 'function f\n{\n  a\n  sp_sc_flow_while x\n  {\n    b\n  }\n');
  await page.click('#tabs [role=tab] >> text=cfg/demo_f.cfg');
  await lineOf('"b"').click();
  assert.strictEqual(await page.evaluate(() => window.playground.editor.getSelection().startLineNumber), 6);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the first translation on a slow phone link and on 10 Mbit/s; the times are printed', async () => {
  for (const link of [{ name: '1.6 Mbit/s, 150 ms', bits: 1.6e6, latency: 150 }, { name: '10 Mbit/s, 40 ms', bits: 10e6, latency: 40 }]) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: link.latency, downloadThroughput: link.bits / 8, uploadThroughput: link.bits / 16 });
    bytesSent = 0;
    const started = Date.now();
    await page.goto(base);
    await page.waitForFunction(() => /^exit status/.test(document.querySelector('#status').textContent), null,
      { timeout: 60000, polling: 20 });
    const translated = Date.now() - started;
    const plainly = await page.evaluate(() => window.playgroundBoot.shown !== null);
    await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 60000 });
    const ready = Date.now() - started;
    const first = bytesSent;
    // The early view showed the translation the editor shows.
    assert.match(await page.textContent('#status'), /^exit status 0$/);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => (await caches.keys()).length > 0);
    console.log(`first translation on screen at ${link.name}: ${translated} ms${plainly ? ' (before the editor)' : ''}, `
      + `the editor ready at ${ready} ms, after ${(first / 1024).toFixed(0)} KB; `
      + `${(bytesSent / 1024).toFixed(0)} KB in all with the offline copy`);
    await context.close();
  }
});

// A keyboard leaves the editor (Ctrl+M, shown on the page) and reaches the
// outline and the output tabs; axe-core finds no serious or critical
// violation, light or dark.
test('keyboard and screen readers', async () => {
  for (const colorScheme of ['light', 'dark']) {
    const context = await browser.newContext({ colorScheme });
    const page = await context.newPage();
    await page.goto(base);
    await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    const violations = await page.evaluate(async () => (await axe.run()).violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepStrictEqual(violations, [], colorScheme);
    // So is the reference the diagnostics link to.
    const reference = await context.newPage();
    await reference.goto(new URL('diagnostics.html', base).href);
    await reference.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    assert.deepStrictEqual(await reference.evaluate(async () => (await axe.run()).violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id)), [], `reference, ${colorScheme}`);
    await reference.close();
    if (colorScheme === 'light') {
      assert.match(await page.textContent('#tab-hint'), /Ctrl\+M/);
      await page.click('#editor .view-lines');
      await page.keyboard.press('Control+m');
      const reached = new Set();
      for (let i = 0; i < 40 && reached.size < 2; i++) {
        await page.keyboard.press('Tab');
        const where = await page.evaluate(() => {
          const at = document.activeElement;
          return at.closest('#outline') ? 'outline' : at.getAttribute('role') === 'tab' ? 'tab' : '';
        });
        if (where) reached.add(where);
      }
      assert.deepStrictEqual([...reached].sort(), ['outline', 'tab']);
      // The file tabs are one stop, the arrows move among them and the
      // focus stays on the tab shown; the outline is one stop too.
      assert.strictEqual(await page.$$eval('#tabs [role=tab]', (all) => all.filter((t) => t.tabIndex === 0).length), 1);
      assert.strictEqual(await page.$$eval('#outline button', (all) => all.filter((t) => t.tabIndex === 0).length), 1);
      // (The click in the editor showed the file its line went into.)
      await page.focus('#tabs [role=tab][tabindex="0"]');
      const focusedTab = () => page.evaluate(() => [...document.querySelectorAll('#tabs [role=tab]')]
        .indexOf(document.activeElement));
      const from = await focusedTab();
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowRight');
      assert.strictEqual(await page.evaluate(() => document.activeElement.getAttribute('aria-selected')), 'true');
      assert.strictEqual(await focusedTab(), 1, `from tab ${from}`);
      await page.keyboard.press('Enter');
      assert.strictEqual(await page.evaluate(() => document.activeElement.getAttribute('role')), 'tab');
      await page.keyboard.press('End');
      const last = await page.$$eval('#tabs [role=tab]', (all) => all.length - 1);
      assert.strictEqual(await page.evaluate(() => [...document.querySelectorAll('#tabs [role=tab]')]
        .indexOf(document.activeElement)), last);
    }
    await context.close();
  }
});

test('once loaded, the page works offline', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => (await caches.keys()).length > 0);
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.playground && window.playground.ready, null, { timeout: 30000 });
  assert.strictEqual(await page.evaluate(() => window.playground.translation.status), 0);
  await context.close();
});

test('a keystroke in a 5,000-line script is checked and translated; the time is printed', async () => {
  const { page } = await openPage(base);
  const lines = ['function big', '{'];
  while (lines.length < 4998) lines.push('  sp_sc_flow_if a', '  {', '    say "x $y 100%"', '  }');
  lines.push('}', '');
  await setText(page, lines.slice(0, 5000).join('\n'));
  const times = [];
  for (let i = 0; i < 5; i++) {
    await andRefreshed(page, () => page.evaluate(() => window.playground.editor.trigger('keyboard', 'type', { text: 'x' })));
    times.push(await page.evaluate(() => window.playground.lastRefresh.elapsed));
  }
  times.sort((a, b) => a - b);
  console.log(`a keystroke in 5,000 lines: checked and translated in ${times[2].toFixed(1)} ms (median of 5; a frame is 16 ms)`);
  // A held key, 30 a second: each character's time from its key to the
  // editor's text, and the translation's from the last key to the screen.
  await page.click('#editor .view-lines');
  await page.evaluate(() => {
    const seen = window.playground.typing = { keys: [], shown: [] };
    document.addEventListener('keydown', () => seen.keys.push(performance.now()), true);
    window.playground.editor.getModel().onDidChangeContent(() => seen.shown.push(performance.now()));
  });
  const before = await page.evaluate(() => window.playground.lastRefresh.version);
  await page.keyboard.type('y'.repeat(30), { delay: 33 });
  await page.waitForFunction((v) => {
    const typing = window.playground.typing;
    return typing.shown.length >= 30 && window.playground.lastRefresh.version > v
      && window.playground.editor.getModel().getValue().includes('y'.repeat(30));
  }, before);
  await page.waitForTimeout(300);  // a run under way at the last key ends, and the last one shows
  const { late, lastKey, shownAt } = await page.evaluate(() => {
    const typing = window.playground.typing;
    const gaps = typing.keys.map((key, i) => typing.shown[i] - key).sort((a, b) => a - b);
    return { late: gaps[gaps.length - 1], lastKey: typing.keys[typing.keys.length - 1],
      shownAt: window.playground.lastRefresh.shownAt };
  });
  console.log(`30 keys a second in 5,000 lines: a character shows at most ${late.toFixed(1)} ms after its key, `
    + `the translation ${(shownAt - lastKey).toFixed(1)} ms after the last key`);
  await page.close();
});

// A script of megabytes is checked and translated as the command line does
// it: a call's text goes through the module's heap, not its stack.
test('a script of two megabytes is checked and translated', async () => {
  const { page, errors } = await openPage(base);
  const lines = ['function big', '{'];
  while (lines.length < 70000) lines.push('  echo "a line of the script, $x and 100%"');
  lines.push('}', '');
  const script = lines.join('\n');
  assert.ok(script.length > 2 << 20, String(script.length));
  await setText(page, script);
  const native = nativeTranslation(script, 'cfg/', 'cfg/');
  assert.strictEqual(await page.evaluate(() => window.playground.translation.status), native.status);
  assert.deepStrictEqual(await page.evaluate(() => window.playground.translation.files.map((f) => f.path)),
    Object.keys(native.files));
  assert.deepStrictEqual(errors, []);
  await page.close();
});
