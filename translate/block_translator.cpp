#include "translate/block_translator.h"

void write_definition_sequence(output_file& file, std::string_view block_name,
                               const statement_list& statements) {
    put_definition_sequence<true>([&file](std::string_view text) { write_output(file, text); }, block_name,
                                  statements);
}

void print_progress(std::FILE* messages, std::string_view block_name) {
    std::fputs("Creating '", messages);
    std::fwrite(block_name.data(), 1, block_name.size(), messages);
    std::fputs("'\n", messages);
}
