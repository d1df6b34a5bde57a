#include "translate/block_translator.h"

#include "translate/failure.h"

namespace {

constexpr std::string_view conditional_keyword = "sp_sc_flow_if ";
constexpr std::string_view loop_keyword = "sp_sc_flow_while ";

// The state of one call of translate_block: every nesting level has its own.
struct block_state {
    std::string_view name;
    int level;
    level_buffers& buffers;
    int sub_blocks = 0;
};

level_buffers& buffers_of(block_io& io, int level) {
    if (io.levels.size() <= static_cast<std::size_t>(level)) io.levels.emplace_back();
    return io.levels[static_cast<std::size_t>(level)];
}

void read_line(block_io& io, std::string& line) {
    read_source_line(io.source, false, line);
}

// Numbers the next nested block of `block` and translates it; the result is
// the nested block's name.
std::string_view translate_sub_block(block_io& io, block_state& block) {
    std::string& name = buffers_of(io, block.level + 1).name;
    name.assign(block.name).append("_").append(std::to_string(++block.sub_blocks));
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

// Starts the control statement of the current conditional or loop line: the
// line itself and the call of its first nested block, translated here.
std::string& start_control(block_io& io, block_state& block) {
    refuse_too_deep(block, block.buffers.line);
    std::string& control = block.buffers.control;
    control = block.buffers.line;
    add_call(control, translate_sub_block(io, block));
    return control;
}

// A conditional reads one line past its block to look for "else". When that
// line is something else, it stays the current line and the result is true.
bool translate_conditional(block_io& io, block_state& block) {
    std::string& control = start_control(io, block);
    std::string& line = block.buffers.line;
    read_line(io, line);
    bool is_else = line.starts_with("else");
    if (is_else) add_call(control, translate_sub_block(io, block));
    append_statement(block.buffers.statements, control);
    return !is_else;
}

void translate_loop(block_io& io, block_state& block) {
    append_statement(block.buffers.statements, start_control(io, block));
}

void print_progress(std::FILE* messages, std::string_view block_name) {
    std::fputs("Creating '", messages);
    std::fwrite(block_name.data(), 1, block_name.size(), messages);
    std::fputs("'\n", messages);
}

}  // namespace

void append_statement(statement_list& list, std::string_view text) {
    list.texts += text;
    list.texts += '\n';
}

void write_definition_sequence(output_file& file, std::string_view block_name,
                               const statement_list& statements) {
    std::string line = "zero ";
    line.append(block_name).append("\r\n");
    write_output(file, line);
    line.assign("sp_sc_cvar_append ").append(block_name).append(" \"");
    std::string_view texts = statements.texts;
    while (!texts.empty()) {
        std::size_t end = texts.find('\n');
        write_output(file, line);
        write_output(file, texts.substr(0, end));
        texts.remove_prefix(end + 1);
        write_output(file, texts.empty() ? "\"\r\n" : "%0A\"\r\n");
    }
    line.assign("sp_sc_cvar_unescape ").append(block_name).append(" ");
    line.append(block_name).append("\r\n\r\n");
    write_output(file, line);
}

void translate_block(block_io& io, std::string_view block_name, int level) {
    print_progress(io.messages, block_name);
    block_state block{block_name, level, buffers_of(io, level)};
    std::string& line = block.buffers.line;
    statement_list& statements = block.buffers.statements;
    statements.texts.clear();

    read_line(io, line);
    if (line != "{") fail(1, quoted_message("Expected '{', found", line));
    read_line(io, line);
    while (line != "}") {
        bool next_line_read = false;
        if (line.starts_with(conditional_keyword))
            next_line_read = translate_conditional(io, block);
        else if (line.starts_with(loop_keyword))
            translate_loop(io, block);
        else if (!line.empty() && !line.starts_with("//"))
            append_statement(statements, line);
        if (!next_line_read) read_line(io, line);
    }
    write_definition_sequence(*io.function_file, block_name, statements);
}
