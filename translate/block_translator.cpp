#include "translate/block_translator.h"

#include <optional>

#include "translate/failure.h"

namespace {

constexpr std::string_view conditional_keyword = "sp_sc_flow_if ";
constexpr std::string_view loop_keyword = "sp_sc_flow_while ";

// The state of one call of translate_block: every nesting level has its own.
struct block_state {
    const std::string& name;
    int level;
    int sub_blocks = 0;
    statement_list statements;
};

std::string read_line(block_io& io) {
    return *read_source_line(io.source, false);
}

// Numbers the next nested block of `block` and translates it.
std::string translate_sub_block(block_io& io, block_state& block) {
    std::string name = block.name + "_" + std::to_string(++block.sub_blocks);
    translate_block(io, name, block.level + 1);
    return name;
}

// The control statement is decoded by the host before it runs, so the name in
// a call is escaped once more: a name that holds "%24" (from a `$` in the
// function name) must still name the variable "%24..." after decoding.
void add_call(std::string& statement, std::string_view sub_block_name) {
    statement += " %22sp_sc_exec_cvar ";
    escape_text(sub_block_name, statement);
    statement += "%22";
}

void refuse_too_deep(const block_state& block, const std::string& line) {
    if (block.level + 1 > max_nesting_level) fail(1, quoted_message("Nesting too deep:", line));
}

// A conditional reads one line past its block to look for "else". When that
// line is something else, it is handed back as the enclosing block's next line.
std::optional<std::string> translate_conditional(block_io& io, block_state& block,
                                                 std::string line) {
    refuse_too_deep(block, line);
    add_call(line, translate_sub_block(io, block));
    std::string next = read_line(io);
    if (!next.starts_with("else")) {
        append_statement(block.statements, std::move(line));
        return next;
    }
    add_call(line, translate_sub_block(io, block));
    append_statement(block.statements, std::move(line));
    return std::nullopt;
}

void translate_loop(block_io& io, block_state& block, std::string line) {
    refuse_too_deep(block, line);
    add_call(line, translate_sub_block(io, block));
    append_statement(block.statements, std::move(line));
}

void print_progress(std::FILE* messages, std::string_view block_name) {
    std::fputs("Creating '", messages);
    std::fwrite(block_name.data(), 1, block_name.size(), messages);
    std::fputs("'\n", messages);
}

}  // namespace

void append_statement(statement_list& list, std::string text) {
    statement_node& node = list.nodes.emplace_back(statement_node{std::move(text), nullptr});
    if (list.last)
        list.last->next = &node;
    else
        list.first = &node;
    list.last = &node;
}

void write_definition_sequence(output_file& file, std::string_view block_name,
                               const statement_list& statements) {
    std::string line;
    line.append("zero ").append(block_name).append("\r\n");
    write_output(file, line);
    for (const statement_node* node = statements.first; node; node = node->next) {
        line.assign("sp_sc_cvar_append ").append(block_name).append(" \"").append(node->text);
        line.append(node->next ? "%0A\"\r\n" : "\"\r\n");
        write_output(file, line);
    }
    line.assign("sp_sc_cvar_unescape ").append(block_name).append(" ");
    line.append(block_name).append("\r\n\r\n");
    write_output(file, line);
}

void translate_block(block_io& io, const std::string& block_name, int level) {
    print_progress(io.messages, block_name);
    std::string open = read_line(io);
    if (open != "{") fail(1, quoted_message("Expected '{', found", open));

    block_state block{block_name, level, 0, {}};
    std::string line = read_line(io);
    while (line != "}") {
        if (line.starts_with(conditional_keyword)) {
            if (auto next = translate_conditional(io, block, std::move(line))) {
                line = std::move(*next);
                continue;
            }
        } else if (line.starts_with(loop_keyword)) {
            translate_loop(io, block, std::move(line));
        } else if (!line.empty() && !line.starts_with("//")) {
            append_statement(block.statements, std::move(line));
        }
        line = read_line(io);
    }
    write_definition_sequence(io.function_file, block_name, block.statements);
}
