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

struct control_statements {
    std::vector<std::string> levels;  // the statement being built at each level, kept from line to line
    // Whether the current function's escaped name holds an escape, so that
    // its block names change when escaped once more; the "_N" that nested
    // names add never does.
    bool names_hold_escapes = false;

    void function_started(std::string_view escaped_name) {
        names_hold_escapes = escaped_name.find('%') != std::string_view::npos;
    }

    std::string& at(int level) {
        std::size_t depth = static_cast<std::size_t>(level);
        if (levels.size() <= depth) levels.resize(depth + 1);
        return levels[depth];
    }

    void start(int level, std::string_view raw_line) {
        std::string& statement = at(level);
        statement.clear();
        escape_text(raw_line, statement);
    }

    // The control statement is decoded by the host before it runs, so the
    // name in a call is escaped once more: a name that holds "%24" (from a
    // `$` in the function name) must still name the variable "%24..." after
    // decoding.
    void add_call(int level, std::string_view sub_block_name) {
        std::string& statement = levels[static_cast<std::size_t>(level)];
        statement += " %22";
        statement += exec_command;
        if (names_hold_escapes)
            escape_text(sub_block_name, statement);
        else
            statement += sub_block_name;
        statement += "%22";
    }

    std::string_view text(int level) const { return levels[static_cast<std::size_t>(level)]; }
};
