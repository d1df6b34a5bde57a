#pragma once

#include <cstdio>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "syntax/block_walk.h"
#include "translate/control_statement.h"
#include "translate/definition.h"
#include "translate/output_file.h"

// The definition sequence as the function file holds it, in CR LF lines.
void write_definition_sequence(output_file& file, std::string_view block_name, const statement_list& statements,
                               std::string& line);

// The progress lines, "Creating 'NAME'", one per block. Where the stream is
// fully buffered anyway they are collected here and handed over a few
// kilobytes at a time, since a call per line cost more than building it;
// otherwise (a terminal) each goes out at once. What is collected reaches
// the stream when the translator is done with it, whether it succeeded or
// failed, so that it comes before any message after it.
struct progress_lines {
    static constexpr std::size_t capacity = std::size_t{8} << 10;

    std::FILE* messages;
    bool collected = false;
    std::unique_ptr<char[]> pending =
        std::unique_ptr<char[]>(new char[capacity]);  // uninitialised: written before read
    std::size_t used = 0;

    explicit progress_lines(std::FILE* stream);
    progress_lines(const progress_lines&) = delete;
    ~progress_lines();
};

void print_progress(progress_lines& progress, std::string_view block_name);

// The translator's side of the block walk: it prints a progress line as a
// block opens, collects its statements, and writes its definition sequence
// to the function file when it closes, so that a nested block's definitions
// come before those of the block that holds it.
struct block_translator : walk_visitor {
    progress_lines progress;
    const char* source;  // the source's data, which the walk's lines point into
    output_file* function_file = nullptr;
    std::vector<statement_list> levels;  // each level's statements, kept from block to block
    statement_list* open = nullptr;      // the innermost open block's
    std::string line;                    // room to build output lines in
    bool escaped_names = false;          // names_hold_escapes of the current function

    statement_list& list_at(int level) { return levels[static_cast<std::size_t>(level)]; }

    void block_opened(std::string_view name, int level, std::string_view) {
        print_progress(progress, name);
        if (levels.size() <= static_cast<std::size_t>(level)) levels.resize(static_cast<std::size_t>(level) + 1);
        open = &list_at(level);
        clear_statements(*open);
        open->source = source;
    }
    void statement_added(int, std::string_view text) { append_statement(*open, text); }
    // A conditional or loop statement is written straight into its block's
    // list as its nested blocks are walked: built apart, the long names of
    // deep blocks would be copied once more.
    void control_started(int level, std::string_view raw) {
        statement_list& list = list_at(level);
        list.building_from = list.built.size();
        start_control_text(list.built, raw);
    }
    void sub_block_walked(int level, std::string_view name) {
        add_call_text(list_at(level).built, name, escaped_names);
    }
    void conditional_ended(int level, bool) { end_control(level); }
    void loop_ended(int level) { end_control(level); }
    void end_control(int level) { end_built_statement(list_at(level), list_at(level).building_from); }
    void block_closed(std::string_view name, int level) {
        write_definition_sequence(*function_file, name, *open, line);
        open = level > 0 ? &list_at(level - 1) : nullptr;
    }
};
