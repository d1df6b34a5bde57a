#pragma once

// Where the writer says "I mean it": a comment line
//
//   // blockcfg-check: disable=bare-call,else-text
//
// silences those warnings on the line after it, and before the first
// function, in the whole file. Only warnings can be silenced: an error is
// where the translator fails. A comment after a statement is part of the
// statement, so a directive stands on a line of its own.

#include <cstddef>
#include <string_view>
#include <vector>

#include "check/check_result.h"
#include "check/source_text.h"

constexpr std::string_view directive_mark = "// blockcfg-check:";

// Reads the directive on the comment line at `at`, if it is one: what it
// silences goes to `directives`, a name that is no warning is itself
// reported.
void read_directive(source_text& text, diagnostic_list& found, std::size_t at, bool whole_file,
                    std::vector<warning_directive>& directives);

// Drops the warnings the directives silence.
void apply_directives(const std::vector<warning_directive>& directives, std::string_view data,
                      std::vector<diagnostic>& diagnostics);
