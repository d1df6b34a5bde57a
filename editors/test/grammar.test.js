// The grammar must mark as structure exactly what the translator reads as
// structure. Each case tokenizes a script with the real TextMate engine and
// checks the scope of the tokens that matter.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { tokenize } = require('./tokenize.js');

const HEADER = 'entity.name.function.blockcfg';
const OPEN = 'punctuation.section.block.begin.blockcfg';
const CLOSE = 'punctuation.section.block.end.blockcfg';
const IF = 'keyword.control.conditional.blockcfg';
const ELSE = 'keyword.control.else.blockcfg';
const LOOP = 'keyword.control.loop.blockcfg';
const COMMENT = 'comment.line.double-slash.blockcfg';
const STATEMENT = 'meta.statement.blockcfg';
const STRING = 'string.quoted.double.blockcfg';
const VARIABLE = 'variable.other.blockcfg';
const UNKNOWN = 'invalid.illegal.unknown-line.blockcfg';
const NO_BRACE = 'invalid.illegal.expected-brace.blockcfg';
// A line blockcfg-check warns of carries the warning's name.
const warned = (name) => `invalid.deprecated.${name}.blockcfg`;

// The innermost scopes of the token on line `line` (from 1) whose text,
// trimmed, is `text`; for a `text` of null, those of every token on the line.
function scopesOf(lines, line, text) {
  if (text === null) return lines[line - 1].flatMap((t) => t.scopes);
  const token = lines[line - 1].find((t) => t.text.trim() === text);
  assert.ok(token, `no token ${JSON.stringify(text)} on line ${line}`);
  return token.scopes;
}

// Each check: [line, token text, scope it must have].
const cases = [
  {
    name: 'a function with a conditional, an else block and a loop',
    source: ['function greet(who)', '{', '  sp_sc_flow_if ready', '  {', '    show "yes $who"',
      '  }', '  else', '  {', '    sp_sc_flow_while busy', '    {', '      wait', '    }', '  }', '}'],
    checks: [[1, 'greet', HEADER], [2, '{', OPEN], [3, 'sp_sc_flow_if', IF], [4, '{', OPEN],
      [5, '$who', STRING], [6, '}', CLOSE], [7, 'else', ELSE], [9, 'sp_sc_flow_while', LOOP],
      [10, '{', OPEN], [12, '}', CLOSE], [13, '}', CLOSE], [14, '}', CLOSE]],
  },
  {
    name: 'a keyword written with capitals is a statement',
    source: ['function f', '{', '  sp_sc_flow_if a', '  {', '  }', '  Else', '  {', '  }', '}'],
    checks: [[6, 'Else', warned('keyword-case')], [7, '{', STATEMENT]],
  },
  {
    name: 'a comment after a condition stays in it, but not one inside quotes',
    source: ['function f', '{', '  sp_sc_flow_if ready // when set', '  {', '  }',
      '  sp_sc_flow_while "a //b"', '  {', '  }', '}'],
    checks: [[3, '// when set', warned('control-comment')], [3, 'sp_sc_flow_if', IF], [4, '{', OPEN],
      [6, 'sp_sc_flow_while', LOOP]],
  },
  {
    name: 'a brace indented with a tab is a statement',
    source: ['function f', '{', '\tsay hi', '\t}', '}'],
    checks: [[4, '}', STATEMENT], [5, '}', CLOSE]],
  },
  {
    name: 'a brace with trailing text is a statement',
    source: ['function f', '{', '  } // end', '  } ', '}'],
    checks: [[3, '} // end', STATEMENT], [4, '}', STATEMENT], [5, '}', CLOSE]],
  },
  {
    name: 'a keyword without its space, or followed by a tab, is a statement',
    source: ['function f', '{', '  sp_sc_flow_if', '  sp_sc_flow_if\tready', '  sp_sc_flow_whilex w',
      '  {', '}'],
    checks: [[3, 'sp_sc_flow_if', STATEMENT], [4, 'sp_sc_flow_if\tready', STATEMENT],
      [5, 'sp_sc_flow_whilex w', STATEMENT], [6, '{', STATEMENT], [7, '}', CLOSE]],
  },
  {
    name: 'an else after an empty line is detached',
    source: ['function f', '{', '  sp_sc_flow_if ready', '  {', '  }', '', '  else', '  {', '  }', '}'],
    checks: [[7, 'else', STATEMENT], [8, '{', STATEMENT], [9, '}', CLOSE], [10, '}', UNKNOWN]],
  },
  {
    name: 'an else after a comment is detached',
    source: ['function f', '{', '  sp_sc_flow_if ready', '  {', '  }', '  // why', '  else', '  {', '  }',
      '}'],
    checks: [[6, '// why', COMMENT], [7, 'else', STATEMENT], [10, '}', UNKNOWN]],
  },
  {
    name: 'an else after a loop, or after an else block, is a statement',
    source: ['function f', '{', '  sp_sc_flow_while w', '  {', '  }', '  else', '  sp_sc_flow_if c', '  {',
      '  }', '  else', '  {', '  }', '  else', '}'],
    checks: [[6, 'else', STATEMENT], [10, 'else', ELSE], [13, 'else', STATEMENT], [14, '}', CLOSE]],
  },
  {
    name: 'only the first four characters of an else line count',
    source: ['function f', '{', '  sp_sc_flow_if c', '  {', '  }', '  elsewhere', '  {', '  }', '}'],
    checks: [[6, 'else', ELSE], [7, '{', OPEN], [9, '}', CLOSE]],
  },
  {
    name: 'a block opened on its keyword line is refused',
    source: ['function f', '{', '  sp_sc_flow_if c', '  {', '  }', '  else {', '    stop', '  }', '}'],
    checks: [[6, 'else', ELSE], [7, 'stop', NO_BRACE]],
  },
  {
    name: 'the line after a header must be exactly {',
    source: ['function f', '{ x', '}', 'function g {', '  say'],
    checks: [[2, '{ x', NO_BRACE], [4, 'g', HEADER], [5, 'say', NO_BRACE]],
  },
  {
    name: 'top-level lines: headers indented with spaces, tabs, stray text',
    source: ['   function spaced (x)', '{', '}', '\tfunction tabbed', 'functionx', 'stray', '// note', ''],
    checks: [[1, 'spaced', HEADER], [4, 'function tabbed', UNKNOWN], [5, 'functionx', UNKNOWN],
      [6, 'stray', UNKNOWN], [7, '// note', COMMENT]],
  },
  {
    name: 'function and { lines inside a block are statements; // only starts a comment',
    source: ['function f', '{', '  function g', '  {', '  say x // not a comment', '  // a comment', '}'],
    checks: [[3, 'function g', STATEMENT], [4, '{', STATEMENT], [5, 'say x // not a comment', STATEMENT],
      [6, '// a comment', COMMENT], [7, '}', CLOSE]],
  },
  {
    name: 'quotes and references in statements and conditions',
    source: ['function f', '{', '  sp_sc_flow_if "$key" == "1"', '  {', '    bind F1 "say 50% at $shop"',
      '  }', '}'],
    checks: [[3, '$key', VARIABLE], [3, '$key', STRING], [5, '$shop', VARIABLE], [5, '$shop', STRING]],
  },
  {
    name: 'near misses are marked with the name of the warning they get',
    source: ['function greet (who)', '{', '  } else {', '  } ', '\t}', '  {', '  sp_sc_flow_if', '\tsp_sc_flow_if a',
      '  function other', '  sp_sc_flow_if   ', '  {', '  }', '  sp_sc_flow_if b', '  {', '  }',
      '  else sp_sc_flow_if c', '  {', '  }', '  sp_sc_flow_while w', '  {', '  }', '  else', '}'],
    checks: [[1, null, warned('function-name')], [1, 'greet', HEADER], [3, '} else {', warned('brace-statement')],
      [4, '}', warned('brace-statement')], [5, '}', warned('brace-statement')],
      [6, '{', warned('stray-brace')], [7, 'sp_sc_flow_if', warned('keyword-space')],
      [8, 'sp_sc_flow_if a', warned('tab-indent')], [9, 'function other', warned('function-in-block')],
      [10, 'sp_sc_flow_if', warned('empty-condition')], [10, 'sp_sc_flow_if', IF],
      [16, 'sp_sc_flow_if c', warned('else-text')], [22, 'else', warned('detached-else')],
      [23, '}', CLOSE]],
  },
  {
    name: 'lines that read as meant are not marked',
    source: ['function f', '{', '\tsp_sc_flow_while_max 3', '\tfunction_keys 1',
      '  sp_sc_flow_if $u == //cdn.example.com/x', '  {', '  }', '  else // otherwise', '  {', '  }', '}'],
    checks: [[3, 'sp_sc_flow_while_max 3', STATEMENT], [4, 'function_keys 1', STATEMENT],
      [5, 'sp_sc_flow_if', IF], [8, 'else', ELSE], [8, '// otherwise', 'comment.ignored.blockcfg']],
    unmarked: [3, 4, 5, 8],
  },
];

for (const c of cases) {
  test(c.name, async () => {
    const lines = await tokenize(c.source.join('\n'));
    for (const [line, text, scope] of c.checks) {
      const scopes = scopesOf(lines, line, text);
      assert.ok(scopes.includes(scope),
        `line ${line} ${JSON.stringify(text)}: expected ${scope}, got ${scopes.join(' ')}`);
    }
    // Lines the checker does not warn of carry no warning's mark.
    for (const line of c.unmarked ?? []) {
      const scopes = scopesOf(lines, line, null);
      assert.ok(!scopes.some((s) => s.startsWith('invalid.')), `line ${line} marked: ${scopes.join(' ')}`);
    }
  });
}

// The bundled examples translate cleanly, so nothing in them may be marked
// invalid, and every header, keyword and brace line must be structure.
const examples = path.join(__dirname, '..', '..', 'examples');
for (const file of fs.readdirSync(examples).filter((f) => f.endsWith('.src'))) {
  test(`example ${file}`, async () => {
    const source = fs.readFileSync(path.join(examples, file), 'utf8');
    const lines = await tokenize(source);
    source.split('\n').forEach((text, i) => {
      const scopes = lines[i].flatMap((t) => t.scopes);
      assert.ok(!scopes.some((s) => s.startsWith('invalid.')), `${file}:${i + 1} marked invalid`);
      const line = text.trimStart();
      const expected = line.startsWith('function ') ? HEADER
        : line.startsWith('sp_sc_flow_if ') ? IF
        : line.startsWith('sp_sc_flow_while ') ? LOOP
        : line.startsWith('else') ? ELSE
        : line === '{' ? OPEN
        : line === '}' ? CLOSE
        : line.startsWith('//') ? COMMENT
        : line === '' ? null : STATEMENT;
      if (expected) assert.ok(scopes.includes(expected), `${file}:${i + 1}: expected ${expected}`);
    });
  });
}
