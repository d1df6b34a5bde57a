// The manifest's trust rules, checked without VS Code: the server to start
// is a machine setting, read from the user's settings only, and in a
// workspace not trusted every setting that writes files or starts a
// program is taken from the user's settings only.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, 'package.json'), 'utf8'));
const settings = manifest.contributes.configuration.properties;
assert.strictEqual(settings['blockcfg.serverPath'].scope, 'machine', 'serverPath must be a machine setting');
const untrusted = manifest.capabilities && manifest.capabilities.untrustedWorkspaces;
assert.ok(untrusted, 'capabilities.untrustedWorkspaces is missing');
assert.strictEqual(untrusted.supported, 'limited');
for (const name of ['blockcfg.serverPath', 'blockcfg.execPrefix', 'blockcfg.outputPrefix', 'blockcfg.translateOnSave'])
  assert.ok(untrusted.restrictedConfigurations.includes(name), `${name} is not restricted in an untrusted workspace`);
const code = fs.readFileSync(path.join(__dirname, 'extension.js'), 'utf8');
assert.match(code, /inspect\('serverPath'\)/, 'serverPath must be read by inspect()');
assert.match(code, /\.globalValue/, "serverPath must be read from the user's settings");
assert.doesNotMatch(code, /get\('serverPath'\)/, 'serverPath must not be read with get(), which takes workspace values');
console.log('manifest: trust rules hold');
