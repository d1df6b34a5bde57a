#include "driver/translate_source.h"

#include <new>
#include <string_view>

#include "driver/output_names.h"
#include "translate/block_translator.h"
#include "translate/failure.h"
#include "translate/line_reader.h"
#include "translate/output_file.h"

namespace {

// A wrong argument count ends the run with all bits set, before anything is
// printed or opened.
constexpr int wrong_argument_count_status = -1;

void translate_function(const arguments& args, const source_names& names, block_io& io,
                        output_file& index, const std::string& header) {
    std::string function_name(function_name_of(header));
    if (!is_valid_function_name(function_name))
        fail(1, quoted_message("Invalid function name:", function_name));

    std::string index_line = "sp_sc_exec_file \"";
    index_line += args.exec_prefix;
    index_line += exec_target(names, function_name);
    index_line += "\"\r\n";
    write_output(index, index_line);

    // The index file stays open and locked; writing through a link to it
    // would mix a function's definitions into the index.
    const file_identity refused[] = {io.source.identity, index.identity};
    output_file function_file = create_output_file(function_path(names, function_name), refused);
    io.function_file = &function_file;
    translate_block(io, function_name);
    io.function_file = nullptr;
    close_output(function_file);
}

// The failure's own message comes first; then every file that the clean-up
// on the way out could not leave holding exactly what was written.
void print_failure(std::string_view message, std::FILE* messages) {
    std::fwrite(message.data(), 1, message.size(), messages);
    std::string cleanup = take_cleanup_failures();
    std::fwrite(cleanup.data(), 1, cleanup.size(), messages);
}

}  // namespace

void translate_source(const arguments& args, std::FILE* messages) {
    source_stream source = load_source(args.source_path);
    source_names names = derive_source_names(args.source_path, args.output_prefix);
    output_file index = create_output_file(names.index_path, {&source.identity, 1});

    block_io io{source, messages, nullptr, {}};
    std::string line;
    while (read_source_line(source, true, line)) {
        if (line.empty() || line.starts_with("//")) continue;
        if (!line.starts_with("function ")) fail(1, quoted_message("Unknown line:", line));
        translate_function(args, names, io, index, line);
    }
    close_output(index);
}

int run_blockcfg(const std::vector<std::string>& argv, std::FILE* messages) {
    if (argv.size() != 3) return wrong_argument_count_status;
    try {
        translate_source({argv[0], argv[1], argv[2]}, messages);
        return 0;
    } catch (const translation_failure& failure) {
        print_failure(failure.message, messages);
        return failure.status;
    } catch (const std::bad_alloc&) {
        print_failure("Out of memory\n", messages);
        return 1;
    }
}
