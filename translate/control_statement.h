#pragma once

// The statement a conditional or loop line becomes: the line, escaped, then
// a call of each of its nested blocks' variables through sp_sc_exec_cvar.
// Built as the walk goes, one per nesting level, since a nested block's own
// conditionals are built while the enclosing one waits for its "else".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/escape.h"
#include "syntax/keywords.h"

// Starts a control statement at the end of `text`: the line, escaped.
inline void start_control_text(std::string& text, std::string_view raw_line) { escape_text(raw_line, text); }

// The control statement is decoded by the host before it runs, so the
// name in a call is escaped once more: a name that holds "%24" (from a
// `$` in the function name) must still name the variable "%24..." after
// decoding. `names_hold_escapes` says whether the function's names do.
inline void add_call_text(std::string& text, std::string_view sub_block_name, bool names_hold_escapes) {
    text += " %22";
    text += exec_command;
    if (names_hold_escapes)
        escape_text(sub_block_name, text);
    else
        text += sub_block_name;
    text += "%22";
}

// Whether a function's escaped name holds an escape, so that its block
// names change when escaped once more; the "_N" that nested names add never
// does.
inline bool names_hold_escapes(std::string_view escaped_function_name) {
    return escaped_function_name.find('%') != std::string_view::npos;
}

// Control statements built on their own, one per nesting level.
struct control_statements {
    std::vector<std::string> levels;  // the statement being built at each level, kept from line to line
    bool escaped_names = false;       // names_hold_escapes of the current function

    void function_started(std::string_view escaped_name) { escaped_names = names_hold_escapes(escaped_name); }

    std::string& at(int level) {
        std::size_t depth = static_cast<std::size_t>(level);
        if (levels.size() <= depth) levels.resize(depth + 1);
        return levels[depth];
    }

    void start(int level, std::string_view raw_line) {
        std::string& statement = at(level);
        statement.clear();
        start_control_text(statement, raw_line);
    }

    void add_call(int level, std::string_view sub_block_name) {
        add_call_text(levels[static_cast<std::size_t>(level)], sub_block_name, escaped_names);
    }

    std::string_view text(int level) const { return levels[static_cast<std::size_t>(level)]; }
};
