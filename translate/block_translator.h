#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

#include "translate/line_reader.h"
#include "translate/output_file.h"

// A block's statements in source order. Each statement, a node of the list,
// is its escaped text followed by a line feed, which no escaped text holds:
// all of a block's statements share one buffer, so that appending neither
// walks the list nor allocates per statement, and a block of a million
// statements costs linear time and no more memory than its texts.
struct statement_list {
    std::string texts;
};

void append_statement(statement_list& list, std::string_view text);

// The console commands that leave the block's statements, one per line, in
// the host variable `block_name`.
void write_definition_sequence(output_file& file, std::string_view block_name,
                               const statement_list& statements);

// The buffers of one nesting level, kept from block to block, so that once
// they have grown translating a block allocates nothing.
struct level_buffers {
    std::string name;     // the name of the level's nested block being translated
    std::string line;     // the current line
    std::string control;  // a control statement being built
    statement_list statements;
};

// What every block of a source shares: the source, the function file being
// written, where the progress lines go, and the buffers of every level.
struct block_io {
    source_stream& source;
    std::FILE* messages;
    output_file* function_file = nullptr;
    std::deque<level_buffers> levels;  // a deque, so a level's buffers never move
};

// A function's own block is level 0; a block nested directly in it level 1.
// Blocks deeper than this are refused: every level lengthens every name below
// it, so unbounded nesting would crash the stack and grow the output with the
// square of the depth.
constexpr int max_nesting_level = 1000;

// Translates one block, from its "{" line through its closing "}" line,
// writing the definitions of its nested blocks and then its own to
// io.function_file.
void translate_block(block_io& io, std::string_view block_name, int level = 0);
