#pragma once

#include <cstdio>
#include <vector>
#include <string>
#include <string_view>

#include "translate/output_file.h"

// A block's statements in source order. Each statement, a node of the list,
// is its escaped text followed by a line feed, which no escaped text holds:
// all of a block's statements share one buffer, so that appending neither
// walks the list nor allocates per statement, and a block of a million
// statements costs linear time and no more memory than its texts.
struct statement_list {
    std::string texts;
};

inline void append_statement(statement_list& list, std::string_view text) {
    list.texts += text;
    list.texts += '\n';
}

// The console commands that leave the block's statements, one per line, in
// the host variable `block_name`, handed to `put` piece by piece; lines end
// in CR LF, as the function file has them, or in LF, to be shown.
template <bool crlf, class Put>
void put_definition_sequence(Put&& put, std::string_view block_name, const statement_list& statements) {
    constexpr std::string_view line_end = crlf ? "\r\n" : "\n";
    constexpr std::string_view last_end = crlf ? "\"\r\n" : "\"\n";
    constexpr std::string_view other_end = crlf ? "%0A\"\r\n" : "%0A\"\n";
    std::string line = "zero ";
    line.append(block_name).append(line_end);
    put(std::string_view(line));
    line.assign("sp_sc_cvar_append ").append(block_name).append(" \"");
    std::string_view texts = statements.texts;
    while (!texts.empty()) {
        std::size_t end = texts.find('\n');
        put(std::string_view(line));
        put(texts.substr(0, end));
        texts.remove_prefix(end + 1);
        put(texts.empty() ? last_end : other_end);
    }
    line.assign("sp_sc_cvar_unescape ").append(block_name).append(" ");
    line.append(block_name).append(line_end).append(line_end);
    put(std::string_view(line));
}

// The definition sequence as the function file holds it, in CR LF lines.
void write_definition_sequence(output_file& file, std::string_view block_name,
                               const statement_list& statements);

void print_progress(std::FILE* messages, std::string_view block_name);

// The translator's side of the block walk: it prints a progress line as a
// block opens, collects its statements, and writes its definition sequence
// to the function file when it closes, so that a nested block's definitions
// come before those of the block that holds it.
struct block_translator {
    std::FILE* messages;
    output_file* function_file = nullptr;
    std::vector<statement_list> levels;  // each level's statements, kept from block to block
    statement_list* open = nullptr;      // the innermost open block's

    void block_opened(std::string_view name, int level) {
        print_progress(messages, name);
        if (levels.size() <= static_cast<std::size_t>(level)) levels.resize(static_cast<std::size_t>(level) + 1);
        open = &levels[static_cast<std::size_t>(level)];
        open->texts.clear();
    }
    // A block's first statement, when it is a long line, takes over the
    // line's buffer instead of a copy of it: a line of many megabytes is then
    // held once. The walk reads its next line into whatever buffer it gets.
    void statement_added(int, std::string& text) {
        if (open->texts.empty() && text.size() >= long_statement) {
            open->texts.swap(text);
            open->texts += '\n';
        } else {
            append_statement(*open, text);
        }
    }
    static constexpr std::size_t long_statement = std::size_t{1} << 20;
    void control_added(int, std::string_view statement) { append_statement(*open, statement); }
    void block_closed(std::string_view name, int level) {
        write_definition_sequence(*function_file, name, *open);
        open = level > 0 ? &levels[static_cast<std::size_t>(level) - 1] : nullptr;
    }
    void line_skipped(int) {}
    void else_read(int) {}
    void conditional_ended(int, bool) {}
    void loop_ended(int) {}
};
