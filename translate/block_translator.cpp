#include "translate/block_translator.h"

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

void print_progress(std::FILE* messages, std::string_view block_name) {
    std::fputs("Creating '", messages);
    std::fwrite(block_name.data(), 1, block_name.size(), messages);
    std::fputs("'\n", messages);
}
