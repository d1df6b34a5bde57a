// The grammar lives in editors/textmate/; the package carries a copy.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
fs.mkdirSync(path.join(__dirname, 'syntaxes'), { recursive: true });
fs.copyFileSync(path.join(__dirname, '..', 'textmate', 'blockcfg.tmLanguage.json'),
  path.join(__dirname, 'syntaxes', 'blockcfg.tmLanguage.json'));
