#pragma once

// The checks of statement lines that were meant as something else ("{"
// where no block begins, a tab before a keyword, "Else", "# comment"), in
// one table (statement_checks.cpp): each row says which lines it concerns
// and checks them, beside examples of both. A statement is tried against
// the rows in order and checked by the first that concerns it; a line that
// none concerns, or whose check reports nothing, is an ordinary statement.
// Most cost a look at their first two bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/diagnostic.h"
#include "check/levels.h"
#include "check/source_text.h"

// A statement as its check sees it.
struct statement_line {
    source_text& text;
    diagnostic_list& found;
    std::size_t at;           // where the line starts
    std::string_view line;    // its text as the translator reads it
    level_state& state;       // of its level
    before_else last;         // what came last at its level before it
    bool after_opener;        // the line before looked like one that opens a block
    bool after_lone_else;     // the line before was an "else" with no '}' before it
    const open_block& block;  // the innermost open block
    int level;
};

struct statement_check {
    // The first two bytes a line it concerns can begin with, in pairs: "el"
    // for a line that begins "el", "E?" for any that begins with 'E' (a line
    // of one byte counts a zero byte as its second).
    std::string_view leads;
    bool (*concerns)(std::string_view line);  // whether the line is one it checks
    // Reports what it finds; whether the line looks like one that opens a
    // block, so that the "{" after it is not reported again.
    bool (*check)(statement_line& statement);
};

// A bit for each pair of first bytes that some row's lines begin with.
extern const std::array<std::uint64_t, 1024> statement_check_leads;

// The first row that concerns `line`, searched for in the rows only where
// one's lines can begin with its first two bytes.
const statement_check* find_statement_check(std::string_view line);

// A statement that ends in '\\' after a blank or inside an open quote
// ("bind k \"say hi \\"), as a shell continues a line: the console does
// not. Tried on every statement whose last byte is '\\'.
bool continues_like_a_shell(std::string_view line);
void check_line_continuation(statement_line& statement);

inline bool may_continue(std::string_view line) {
    if (line.empty()) return false;
    char last = line.back();
    return last == '\\' || (last == '\r' && line.size() > 1 && line[line.size() - 2] == '\\');
}

inline const statement_check* statement_check_of(std::string_view line) {
    if (line.empty()) return nullptr;
    unsigned lead = static_cast<unsigned>(static_cast<unsigned char>(line[0])) << 8 |
                    (line.size() > 1 ? static_cast<unsigned char>(line[1]) : 0u);
    if (!(statement_check_leads[lead >> 6] >> (lead & 63) & 1)) return nullptr;
    return find_statement_check(line);
}
