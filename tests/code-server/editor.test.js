// VS Code, as code-server serves it, in Debian's Chromium, with the packaged
// extension and the built server: a workspace of two scripts is checked
// together, a call leads to its function in the other script, a rename
// reaches both, completion offers the other script's function, and each
// block shows its console variable. What the editor shows is compared with
// what the programs themselves say.
//
//   BLOCKCFG_VSIX=blockcfg.vsix BLOCKCFG_BUILD=build node --test
//
// With BLOCKCFG_SERVER=bundled the extension is left to find its server
// itself, with none on PATH: the universal package then runs the
// WebAssembly server it brings.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const build = path.resolve(process.env.BLOCKCFG_BUILD || path.join(__dirname, '..', '..', 'build'));
const vsix = process.env.BLOCKCFG_VSIX;
const bundled = process.env.BLOCKCFG_SERVER === 'bundled';
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
const entry = path.join(__dirname, 'node_modules', 'code-server', 'out', 'node', 'entry.js');

const menu = 'function menu_show\n{\n  echo shown\n}\n';
const hud = 'function hud\n{\n  sp_sc_exec_cvar menu_shwo\n  sp_sc_exec_cvar menu_show\n}\n';

let scratch, workspace, server, browser, page;

// code-server with its own home, settings and extensions, on a free port.
async function startCodeServer() {
  const home = path.join(scratch, 'home');
  const userData = path.join(scratch, 'user-data');
  const extensions = path.join(scratch, 'extensions');
  fs.mkdirSync(path.join(userData, 'User'), { recursive: true });
  fs.writeFileSync(path.join(userData, 'User', 'settings.json'), JSON.stringify({
    ...(bundled ? {} : { 'blockcfg.serverPath': path.join(build, 'blockcfg-lsp') }),
    'security.workspace.trust.enabled': false,
    'workbench.startupEditor': 'none',
    'workbench.tips.enabled': false,
    'telemetry.telemetryLevel': 'off',
  }));
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local') };
  if (bundled) {
    env.PATH = env.PATH.split(path.delimiter)
      .filter((dir) => !fs.existsSync(path.join(dir, 'blockcfg-lsp'))).join(path.delimiter);
  }
  const common = ['--user-data-dir', userData, '--extensions-dir', extensions];
  execFileSync(process.execPath, [entry, ...common, '--install-extension', vsix], { env, stdio: 'pipe' });
  const child = spawn(process.execPath, [entry, ...common, '--auth', 'none', '--bind-addr', '127.0.0.1:0',
    '--disable-telemetry', '--disable-update-check', '--disable-workspace-trust'], { env });
  let log = '';
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('code-server did not start:\n' + log)), 60000);
    const read = (chunk) => {
      log += chunk;
      const found = /HTTP server listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(log);
      if (found) {
        clearTimeout(timer);
        resolve(Number(found[1]));
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => reject(new Error(`code-server exited with ${code}:\n${log}`)));
  });
  return { child, port };
}

// Waits until the editor shows the script `name`.
async function shown(name) {
  await page.waitForFunction((n) => [...document.querySelectorAll('.tab.active')]
    .some((tab) => tab.getAttribute('data-resource-name') === n && tab.offsetParent !== null), name);
}

// Opens a script of the workspace by name, as a user does with Ctrl+P.
async function openScript(name) {
  await page.keyboard.press('Control+P');
  await page.waitForSelector('.quick-input-box input');
  await page.keyboard.type(name);
  // The list follows what is typed: Enter once the script is the one chosen.
  await page.waitForSelector(`.quick-input-list .monaco-list-row.focused[aria-label*="${name}"]`);
  await page.keyboard.press('Enter');
  await shown(name);
  await page.click('.editor-instance .view-lines');
}

async function goTo(line, column) {
  await page.keyboard.press('Control+G');
  await page.waitForSelector('.quick-input-box input');
  await page.keyboard.type(`${line}:${column}`);
  await page.keyboard.press('Enter');
}

test.before(async () => {
  assert.ok(vsix && fs.existsSync(vsix), 'BLOCKCFG_VSIX names the packaged extension');
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'blockcfg-code-server-'));
  workspace = path.join(scratch, 'scripts');
  fs.mkdirSync(workspace);
  fs.writeFileSync(path.join(workspace, 'menu.src'), menu);
  fs.writeFileSync(path.join(workspace, 'hud.src'), hud);
  server = await startCodeServer();
  browser = await chromium.launch({ executablePath: browserPath, args: ['--no-sandbox'] });
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(`http://127.0.0.1:${server.port}/?folder=${encodeURIComponent(workspace)}`);
  await page.waitForSelector('.monaco-workbench', { timeout: 60000 });
  await openScript('hud.src');
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.child.kill();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

test('the scripts are checked together, as blockcfg-check checks them', async () => {
  const native = JSON.parse(execFileSync(path.join(build, 'blockcfg-check'), ['--format=json', 'hud.src', 'menu.src'],
    { cwd: workspace, encoding: 'utf8' }).toString() || '[]');
  assert.strictEqual(native.length, 1);
  await page.waitForSelector('.squiggly-warning', { timeout: 30000 });
  await page.keyboard.press('Control+Shift+M');
  const rows = '.markers-panel .monaco-list-row';
  await page.waitForSelector(`${rows}[aria-label*="generated by blockcfg-check"]`);
  const labels = await page.$$eval(rows, (all) => all.map((row) => row.getAttribute('aria-label')));
  const [warning] = native;
  assert.ok(labels.some((l) => l.startsWith(`Warning: ${warning.message} at line ${warning.line} and character ${warning.column}.`)),
    labels.join('\n'));
  const [note] = warning.notes;
  assert.ok(labels.some((l) => l === `${note.message} at line ${note.line} and character ${note.column} in ${note.file}`),
    labels.join('\n'));
  await page.keyboard.press('Control+Shift+M');  // the panel closes
});

test('each block shows the console variable it becomes', async () => {
  const lines = await page.$$eval('.editor-instance .view-lines .view-line', (all) => all.map((line) => line.textContent));
  assert.ok(lines.some((line) => line.replace(/\s+/g, ' ').trim() === '{ hud'), lines.join('\n'));
});

test('a call leads to its function in the other script', async () => {
  await goTo(4, 22);
  await page.keyboard.press('F12');
  await shown('menu.src');
});

test('a rename reaches both scripts, as renaming by hand does', async () => {
  await openScript('hud.src');
  await goTo(4, 22);
  await page.keyboard.press('F2');
  // The box opens with the name selected, once the server said it can be renamed.
  await page.waitForSelector('input.rename-input:focus');
  await page.keyboard.type('menu_open');
  await page.keyboard.press('Enter');
  // The editor saves what a rename changed; the server says which files
  // of the translation change name.
  const renamed = (text) => text.replaceAll('menu_show', 'menu_open');
  const onDisk = (name) => fs.readFileSync(path.join(workspace, name), 'utf8');
  for (let waited = 0; (onDisk('menu.src') !== renamed(menu) || onDisk('hud.src') !== renamed(hud)) && waited < 30000; waited += 100)
    await new Promise((resolve) => setTimeout(resolve, 100));
  assert.strictEqual(onDisk('menu.src'), renamed(menu));
  assert.strictEqual(onDisk('hud.src'), renamed(hud));
  await page.waitForSelector('.notification-toast:has-text("Renaming \'menu_show\' to \'menu_open\'")');
});

test('completion after sp_sc_exec_cvar offers the other script\'s function', async () => {
  await goTo(4, 100);
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('sp_sc_exec_cvar menu_');
  await page.keyboard.press('Control+Space');
  const rows = '.suggest-widget .monaco-list-row';
  await page.waitForSelector(`${rows}[aria-label*="menu_open"]`);
  const labels = await page.$$eval(rows, (all) => all.map((row) => row.textContent));
  assert.ok(labels.some((l) => l.includes('menu_open') && l.includes('menu.src')), labels.join('\n'));
  await page.keyboard.press('Escape');
});
