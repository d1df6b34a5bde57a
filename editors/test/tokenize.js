// Tokenizes text with the project's TextMate grammar, using the same engine
// as editors that read TextMate grammars.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const grammarPath = path.join(__dirname, '..', 'textmate', 'blockcfg.tmLanguage.json');

let registry;
function loadRegistry() {
  if (registry) return registry;
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  const onigLib = oniguruma.loadWASM(wasm.buffer).then(() => ({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (s) => new oniguruma.OnigString(s),
  }));
  registry = new vsctm.Registry({
    onigLib,
    loadGrammar: async () => vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath),
  });
  return registry;
}

// Returns, per line, the tokens as { text, scopes } (scopes innermost last).
async function tokenize(text) {
  const grammar = await loadRegistry().loadGrammar('source.blockcfg');
  let state = vsctm.INITIAL;
  return text.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens.map((t) => ({ text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes }));
  });
}

module.exports = { tokenize };

if (require.main === module) {
  tokenize(fs.readFileSync(process.argv[2], 'utf8')).then((lines) => {
    lines.forEach((tokens, i) => {
      console.log(`${i + 1}: ` + tokens.map((t) => `[${JSON.stringify(t.text)} ${t.scopes.slice(1).join(' ')}]`).join(' '));
    });
  });
}
