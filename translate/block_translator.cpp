#include "translate/block_translator.h"

namespace {

struct function_file_sink {
    output_file& file;
    void text(std::string_view escaped) { write_output(file, escaped); }
    void line(std::string_view head, std::string_view raw, std::string_view tail) {
        write_output_line(file, head, raw, tail);
    }
};

}  // namespace

void write_definition_sequence(output_file& file, std::string_view block_name,
                               const statement_list& statements, std::string& line) {
    function_file_sink sink{file};
    put_definition_sequence<true>(sink, block_name, statements, line);
}

void print_progress(std::FILE* messages, std::string_view block_name, std::string& line) {
    line.assign("Creating '").append(block_name).append("'\n");
    ::fwrite_unlocked(line.data(), 1, line.size(), messages);  // one thread writes messages
}
