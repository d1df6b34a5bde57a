#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

#include "translate/line_reader.h"
#include "translate/output_file.h"

// One statement of a block, as escaped text.
struct statement_node {
    std::string text;
    statement_node* next = nullptr;
};

// A block's statements in source order. The nodes live in a deque, so that
// appending neither walks the list nor moves a node, and releasing a list of
// a million statements needs no recursion.
struct statement_list {
    std::deque<statement_node> nodes;
    statement_node* first = nullptr;
    statement_node* last = nullptr;
};

void append_statement(statement_list& list, std::string text);

// The console commands that leave the block's statements, one per line, in
// the host variable `block_name`.
void write_definition_sequence(output_file& file, std::string_view block_name,
                               const statement_list& statements);

// What every block of one function shares: the source, the function file and
// where the progress lines go.
struct block_io {
    source_stream& source;
    output_file& function_file;
    std::FILE* messages;
};

// A function's own block is level 0; a block nested directly in it level 1.
// Blocks deeper than this are refused: every level lengthens every name below
// it, so unbounded nesting would crash the stack and grow the output with the
// square of the depth.
constexpr int max_nesting_level = 1000;

// Translates one block, from its "{" line through its closing "}" line,
// writing the definitions of its nested blocks and then its own.
void translate_block(block_io& io, const std::string& block_name, int level = 0);
