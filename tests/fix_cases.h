/*
 * Pairs small source texts with the exact text one fix must turn them into, as constant data that
 * runs nothing itself. A row carries a whole file before and after, so comparing the full strings
 * also catches a change outside the warned line, such as a lost line ending or a moved comment.
 * The line and the warning name pick out the diagnostic the fix belongs to, and the applicability
 * says which mode may apply it. Rows are independent of each other, so their order carries no
 * meaning.
 */
#pragma once

// Each fix on its own, in one table for both of its users: blockcfg-check
// --fix applies it (a suggested one only with --fix=suggested), and the
// language server offers it as the quick fix of the warning on `line`
// (from 0), preferred where it is certain. `fixed` is the source after it.

#include <cstddef>
#include <string>

#include "check/diagnostic.h"

// An aggregate filled by position: a new field placed before the last one would shift the values
// of the rows below.
struct fix_case {
    const char* name;
    std::string source;
    // Counts in `source`, not in `fixed`: in "split else" the lines before "  } else {" are 0 to
    // 4, so the row says 5.
    std::size_t line;
    // Not unique: "brace-statement" serves several rows, so only `name` tells them apart in a
    // failure.
    const char* warning;
    std::string fixed;
    // Stays last with this default, because rows that leave it out are the certain ones; a
    // suggested fix has to say so.
    applicability kind = applicability::certain;
};

// A hex escape takes in every hex digit after it, so text starting with 0-9 or a-f right after one
// needs a split literal. In the last row the brace after \x1A keeps its trailing blank, while the
// same brace before it loses its own.
inline const fix_case fix_cases[] = {
    {"split else", "function f\n{\n  sp_sc_flow_if a\n  {\n    x\n  } else {\n    y\n  }\n}\n", 5, "brace-statement",
     "function f\n{\n  sp_sc_flow_if a\n  {\n    x\n  }\n  else\n  {\n    y\n  }\n}\n"},
    {"split else, CR LF", "function f\r\n{\r\n  sp_sc_flow_if a\r\n  {\r\n  } else\r\n  {\r\n  }\r\n}\r\n", 4,
     "brace-statement", "function f\r\n{\r\n  sp_sc_flow_if a\r\n  {\r\n  }\r\n  else\r\n  {\r\n  }\r\n}\r\n"},
    {"brace with blanks", "function f\n{\n  x\n\t} \n", 3, "brace-statement", "function f\n{\n  x\n}\n"},
    {"detached else", "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n\n  else\n  {\n  }\n}\n", 6, "detached-else",
     "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n  else\n  {\n  }\n}\n"},
    {"else detached by a comment", "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n  // why\n  else\n  {\n  }\n}\n", 6,
     "detached-else", "function f\n{\n  // why\n  sp_sc_flow_if a\n  {\n  }\n  else\n  {\n  }\n}\n"},
    {"keyword space", "function f\n{\n  sp_sc_flow_if\ta\n  {\n  }\n}\n", 2, "keyword-space",
     "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n}\n"},
    {"keyword before a parenthesis", "function f\n{\n  sp_sc_flow_while(busy)\n  {\n  }\n}\n", 2, "keyword-space",
     "function f\n{\n  sp_sc_flow_while (busy)\n  {\n  }\n}\n"},
    {"lookalike after keyword", "function f\n{\n  sp_sc_flow_while\xC2\xA0w\n  {\n  }\n}\n", 2, "keyword-space",
     "function f\n{\n  sp_sc_flow_while w\n  {\n  }\n}\n"},
    {"tab indent", "function f\n{\n\tsp_sc_flow_if a\n  {\n  }\n}\n", 2, "tab-indent",
     "function f\n{\nsp_sc_flow_if a\n  {\n  }\n}\n"},
    {"lookalike indent", "function f\n{\n  \xE2\x80\x8Bsp_sc_flow_if a\n  {\n  }\n}\n", 2, "space-lookalike",
     "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n}\n"},
    {"keyword case", "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n  ELSE\n  {\n  }\n}\n", 5, "keyword-case",
     "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n  else\n  {\n  }\n}\n"},
    {"control comment", "function f\n{\n  sp_sc_flow_if a  // when a\n  {\n  }\n}\n", 2, "control-comment",
     "function f\n{\n  // when a\n  sp_sc_flow_if a\n  {\n  }\n}\n", applicability::suggested},
    {"bare call", "function g\n{\n}\nfunction f\n{\n  g\n}\n", 5, "bare-call",
     "function g\n{\n}\nfunction f\n{\n  sp_sc_exec_cvar g\n}\n", applicability::suggested},
    {"quoted name", "function \"g\"\n{\n}\n", 0, "escaped-name", "function g\n{\n}\n", applicability::suggested},
    {"foreign comment", "function f\n{\n  # note\n}\n", 2, "foreign-comment", "function f\n{\n  // note\n}\n",
     applicability::suggested},
    {"block comment", "function f\n{\n  /* note */\n}\n", 2, "foreign-comment", "function f\n{\n  // note\n}\n",
     applicability::suggested},
    {"keyword typo", "function f\n{\n  sp_sc_flow_iff x\n  {\n  }\n}\n", 2, "keyword-typo",
     "function f\n{\n  sp_sc_flow_if x\n  {\n  }\n}\n", applicability::suggested},
    {"misspelt call", "function menu_show\n{\n}\nfunction f\n{\n  sp_sc_exec_cvar menu_shwo\n}\n", 5, "unknown-call",
     "function menu_show\n{\n}\nfunction f\n{\n  sp_sc_exec_cvar menu_show\n}\n", applicability::suggested},
    {"call as in other languages", "function g\n{\n}\nfunction f\n{\n  g()\n}\n", 5, "bare-call",
     "function g\n{\n}\nfunction f\n{\n  sp_sc_exec_cvar g\n}\n", applicability::suggested},
    {"after the end of input", "function f\n{\n} \n\x1A} \n", 2, "brace-statement", "function f\n{\n}\n\x1A} \n"},
};
