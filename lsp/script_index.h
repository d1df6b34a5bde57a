#pragma once

// What an editor needs of a script's names, found by the one walk: its
// functions and their headers, every block and the console variable it
// becomes, every call of a variable ("sp_sc_exec_cvar NAME", wherever it
// stands on a line: a statement, a condition, a quoted bind), and the
// words and comments an editor colours. Offsets are the source's bytes.
//
// A block's name is its parent's with a number, so it is kept as the
// number: a name is built when it is asked for, and deep nesting costs no
// more than the lines it takes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct indexed_function {
    std::string name;                        // escaped: the console variable of its block
    std::string raw_name;                    // as written, which is what a call writes
    std::size_t header_at = 0;               // where its header line starts
    std::size_t name_from = 0, name_to = 0;  // the name on that line
    std::size_t block = 0;                   // its block among the blocks
};

struct indexed_block {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t parent = none;  // none for a function's own block
    std::size_t function = 0;   // among the functions
    std::uint32_t number = 0;   // its number among its parent's nested blocks
    int level = 0;
    std::size_t opener_at = 0;  // the header, control or "else" line
    std::size_t brace_at = 0;   // its "{" line
    std::size_t close_at = none;
    std::vector<std::size_t> children{};  // the nested blocks, by number
};

// Where a name of a variable stands after "sp_sc_exec_cvar".
struct indexed_call {
    std::size_t from, to;
};

enum class token_kind : std::uint8_t { keyword, function, call, comment };

struct indexed_token {
    std::size_t at;
    std::uint32_t size;
    token_kind kind;
};

struct script_index {
    std::vector<indexed_function> functions;
    std::vector<indexed_block> blocks;  // in the order they open
    std::vector<indexed_call> calls;    // in source order
    std::vector<indexed_token> tokens;  // in source order, none across a line end
};

// The index of what the translator reads of `source` (up to a failure).
script_index index_script(std::string_view source);

// The console variable of a block.
std::string block_name(const script_index& index, std::size_t block);

// What a call of `name` runs in this script: the functions of that name
// (raw or escaped; a later one replaces an earlier one, so all are found)
// or the nested block of that variable.
struct found_names {
    std::vector<std::size_t> functions;
    std::optional<std::size_t> block;  // a nested block
};
found_names find_called(const script_index& index, std::string_view name);

// The call whose name holds the source's offset `at`, if one does (its end
// included, where a cursor stands after the last letter).
const indexed_call* call_at(const script_index& index, std::size_t at);

// The function whose header's name holds `at`, if one does.
const indexed_function* header_at(const script_index& index, std::size_t at);

// Where a called name ends: at white space, a quote or a ';', which end
// the command in the console.
std::size_t called_name_end(std::string_view line, std::size_t from);
