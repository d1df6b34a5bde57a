#pragma once

// The block structure of a source, as every program that reads one sees it:
// which lines are headers, blocks, statements, conditionals and loops, what
// each nested block is named, and where a source stops making sense. The
// translator writes definitions as it walks; the checker collects
// diagnostics. Each is a visitor of this one walk, so they cannot disagree.
//
// A visitor derives from walk_visitor, whose hooks do nothing, and writes
// the hooks it uses; the walk calls them in source order. `level` 0 is a
// function's own block, and the source's position tells where it stands.
// Lines are read raw (read_source_line); the block names the walk builds are
// escaped, as the translator names its variables. What a conditional or loop
// line becomes in the output is the translator's to build: the walk says
// where such a line starts, each nested block it walked, and where it ends. A failure (a
// line the translator refuses, or the end of the input inside a block)
// throws translation_failure, as the reader does.

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/escape.h"
#include "syntax/failure.h"
#include "syntax/keywords.h"
#include "syntax/line_reader.h"
#include "syntax/source_lines.h"

struct walk_visitor {
    void function_started(std::string_view /*header*/, std::string_view /*name*/) {}
    void function_ended(std::string_view /*name*/) {}
    void top_line_skipped() {}  // an empty line or comment
    // Before its "{"; `opener` is the header, control or "else" line.
    void block_opened(std::string_view /*name*/, int /*level*/, std::string_view /*opener*/) {}
    void block_closed(std::string_view /*name*/, int /*level*/) {}    // at its "}"
    void line_skipped(int /*level*/) {}                               // an empty line or comment
    void statement_added(int /*level*/, std::string_view /*raw*/) {}  // as it stands in the source
    // A conditional or loop line, raw, before its first nested block.
    void control_started(int /*level*/, std::string_view /*raw*/) {}
    // After each nested block of the control line at `level`, with its name.
    void sub_block_walked(int /*level*/, std::string_view /*name*/) {}
    void else_read(int /*level*/) {}  // the current line is an "else"
    void conditional_ended(int /*level*/, bool /*had_else*/) {}
    void loop_ended(int /*level*/) {}
};

// A function's own block is level 0; a block nested directly in it level 1.
// Blocks deeper than this are refused: every level lengthens every name below
// it, so unbounded nesting would crash the stack and grow the output with the
// square of the depth.
constexpr int max_nesting_level = 1000;

// Refuses the source at its current line, naming `raw` as the translator
// shows it, escaped.
[[noreturn]] inline void refuse(const source_stream& source, diag id, std::string_view raw) {
    std::string shown;
    escape_text(raw, shown);
    fail(id, current_line_start(source), std::move(shown));
}

// The buffers of one nesting level, kept from block to block, so that once
// they have grown walking a block allocates nothing.
struct walk_level {
    std::string name;       // the name of the level's nested block being walked
    std::string_view line;  // the current line
};

struct source_walk {
    source_stream& source;
    std::vector<std::unique_ptr<walk_level>> levels;  // each on its own, so its buffers never move
};

inline walk_level& walk_level_of(source_walk& walk, int level) {
    while (walk.levels.size() <= static_cast<std::size_t>(level)) walk.levels.push_back(std::make_unique<walk_level>());
    return *walk.levels[static_cast<std::size_t>(level)];
}

template <class Visitor>
void walk_block(source_walk& walk, Visitor& visitor, std::string_view block_name, int level, std::string_view opener);

namespace walk_detail {

enum class line_kind { statement, close, conditional, loop, skipped };

// What a line inside a block is. Most lines are statements that begin with
// none of the characters the others begin with: they cost one test.
inline line_kind kind_of(std::string_view line) {
    if (line.empty()) return line_kind::skipped;
    switch (line.front()) {
    case '}': return line.size() == 1 ? line_kind::close : line_kind::statement;
    case '/': return line.starts_with(comment_mark) ? line_kind::skipped : line_kind::statement;
    case 's':
        if (line.starts_with(conditional_keyword)) return line_kind::conditional;
        if (line.starts_with(loop_keyword)) return line_kind::loop;
        return line_kind::statement;
    default: return line_kind::statement;
    }
}

// The state of one call of walk_block: every nesting level has its own.
struct block_state {
    std::string_view name;
    int level;
    walk_level& buffers;
    int sub_blocks = 0;
};

// Numbers the next nested block of `block` and walks it.
template <class Visitor>
void walk_sub_block(source_walk& walk, Visitor& visitor, block_state& block) {
    std::string& name = walk_level_of(walk, block.level + 1).name;
    char digits[16];
    char* first = std::end(digits);
    for (int number = ++block.sub_blocks; number > 0; number /= 10) *--first = static_cast<char>('0' + number % 10);
    name.assign(block.name).append(1, '_').append(first, std::end(digits));
    walk_block(walk, visitor, name, block.level + 1, block.buffers.line);
    visitor.sub_block_walked(block.level, name);
}

// The current conditional or loop line and its first nested block, walked
// here.
template <class Visitor>
void start_control(source_walk& walk, Visitor& visitor, block_state& block) {
    if (block.level + 1 > max_nesting_level) refuse(walk.source, diag::nesting_too_deep, block.buffers.line);
    visitor.control_started(block.level, block.buffers.line);
    walk_sub_block(walk, visitor, block);
}

// A conditional reads one line past its block to look for "else". When that
// line is something else, it stays the current line and the result is true.
template <class Visitor>
bool walk_conditional(source_walk& walk, Visitor& visitor, block_state& block) {
    start_control(walk, visitor, block);
    std::string_view& line = block.buffers.line;
    read_source_line(walk.source, false, line);
    bool is_else = line.starts_with(else_keyword);
    if (is_else) {
        visitor.else_read(block.level);
        walk_sub_block(walk, visitor, block);
    }
    visitor.conditional_ended(block.level, is_else);
    return !is_else;
}

template <class Visitor>
void walk_loop(source_walk& walk, Visitor& visitor, block_state& block) {
    start_control(walk, visitor, block);
    visitor.loop_ended(block.level);
}

}  // namespace walk_detail

// Walks one block, from its "{" line through its closing "}" line; the
// source must stand at the line that opens it.
template <class Visitor>
void walk_block(source_walk& walk, Visitor& visitor, std::string_view block_name, int level, std::string_view opener) {
    visitor.block_opened(block_name, level, opener);
    walk_detail::block_state block{block_name, level, walk_level_of(walk, level)};
    std::string_view& line = block.buffers.line;
    read_source_line(walk.source, false, line);
    if (line != open_brace) refuse(walk.source, diag::expected_brace, line);
    read_source_line(walk.source, false, line);
    for (;;) {
        bool next_line_read = false;
        switch (walk_detail::kind_of(line)) {
        case walk_detail::line_kind::close: visitor.block_closed(block_name, level); return;
        case walk_detail::line_kind::conditional:
            next_line_read = walk_detail::walk_conditional(walk, visitor, block);
            break;
        case walk_detail::line_kind::loop: walk_detail::walk_loop(walk, visitor, block); break;
        case walk_detail::line_kind::skipped: visitor.line_skipped(level); break;
        case walk_detail::line_kind::statement: visitor.statement_added(level, line); break;
        }
        if (!next_line_read) read_source_line(walk.source, false, line);
    }
}

// Walks a whole source: headers, comments and empty lines at the top level,
// and each function's block.
template <class Visitor>
void walk_source(source_walk& walk, Visitor& visitor) {
    std::string_view line;
    std::string name;
    while (read_source_line(walk.source, true, line)) {
        if (is_skipped_line(line)) {
            visitor.top_line_skipped();
            continue;
        }
        if (!line.starts_with(header_keyword)) refuse(walk.source, diag::unknown_line, line);
        name.clear();
        escape_text(function_name_of(line), name);
        if (!is_valid_function_name(name)) refuse(walk.source, diag::invalid_function_name, function_name_of(line));
        visitor.function_started(line, name);
        walk_block(walk, visitor, name, 0, line);
        visitor.function_ended(name);
    }
}
