#pragma once

// The names a script defines and uses, collected as the walk goes: its
// headers, its nested blocks by the hash of their names, its one-word
// statements, its calls with sp_sc_exec_cvar and the statements whose first
// word names a function. The checks that compare names (check/calls.h,
// check/name_clashes.h) read them once the walk is done; the two that can be
// told at a header (the same function twice, two names that differ only in
// letter case) are made as it is collected.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/diagnostic.h"
#include "check/script_names.h"
#include "check/source_text.h"
#include "syntax/keywords.h"

struct name_collector {
    std::string_view source;  // the bytes the offsets count in
    block_names names{};
    std::unordered_map<std::string, std::size_t> functions{};  // where each name's first header starts
    std::unordered_map<std::string, std::size_t> folded{};     // names with capitals, in lower case: their header
    std::vector<std::uint64_t> level_hashes{};                 // of each open block's name
    // The functions so far, for the first words of statements with words
    // after them, and those words' first bytes and lengths: a function
    // whose name has those of a word before it may be called so before
    // its definition, which a second walk finds.
    word_shapes defined{};
    word_shapes first_words{};
    bool called_before_defined = false;
    // Calls of the function they stand in, in its own block rather than a
    // nested one: each runs the function again, from its start.
    std::vector<bare_word> self_calls{};
    std::string escaped_word{};
};

// A header at `at` of the function `name` (escaped, as the console sees it;
// `raw_name` as written): a second header of a name, or one whose name
// differs from another's only in letter case, is reported.
void add_header(name_collector& c, source_text& text, diagnostic_list& found, std::size_t at, std::string name,
                std::string_view raw_name);

// A block opens at `depth` (0 for a function's), named `name`, where its
// opening line starts at `at`. Inline: the walk calls it at every level.
// A nested block's name is its parent's and a suffix, so that its hash
// continues its parent's.
inline void add_block(name_collector& c, std::size_t depth, std::string_view name, std::string_view parent_name,
                      std::size_t at) {
    if (c.level_hashes.size() <= depth) c.level_hashes.resize(depth + 1);
    if (depth == 0) {
        c.level_hashes[0] = name_hash(name);
        return;
    }
    c.level_hashes[depth] = name_hash(name.substr(parent_name.size()), c.level_hashes[depth - 1]);
    c.names.nested.push_back({c.level_hashes[depth], at, c.names.headers.size() - 1});
}

// The rarer parts of add_statement, out of line.
void add_call(name_collector& c, std::string_view line, int level);
void add_word(name_collector& c, std::string_view line);
void add_if_argued(name_collector& c, std::string_view word);

// The first word of a statement with words after it, which may name a
// function defined before or after it.
inline void first_word_seen(name_collector& c, std::string_view word) {
    c.first_words.add(word);
    if (c.defined.may_hold(word)) add_if_argued(c, word);
}

// An ordinary statement at `level`: a word alone, a call, or words after a first one
// that may name a function. Most statements cost a search for their first
// blank.
inline void add_statement(name_collector& c, std::string_view line, int level) {
    std::size_t blank = first_blank(line);
    if (blank == std::string_view::npos)
        add_word(c, line);
    else if (line.front() == exec_command.front() && line.starts_with(exec_command))
        add_call(c, line, level);
    else
        first_word_seen(c, line.substr(0, blank));
}
