#include "driver/translate_source.h"

#include <new>
#include <optional>
#include <string_view>

#include "driver/output_names.h"
#include "syntax/block_walk.h"
#include "syntax/failure.h"
#include "syntax/line_reader.h"
#include "syntax/source_map.h"
#include "translate/block_translator.h"
#include "translate/output_file.h"

namespace {

// A wrong argument count ends the run with all bits set, before anything is
// printed or opened.
constexpr int wrong_argument_count_status = -1;

// The walk of a whole source: the index line and the function file of each
// function, and the translation of its blocks.
struct source_translator {
    const arguments& args;
    const source_names& names;
    const file_identity& source;
    output_file& index;
    block_translator blocks;
    std::optional<output_file> function_file;

    void function_started(std::string_view, std::string_view function_name) {
        write_output(index, "sp_sc_exec_file \"");
        write_output(index, args.exec_prefix);
        write_output(index, exec_target(names, function_name));
        write_output(index, "\"\r\n");
        // The index file stays open and locked; writing through a link to it
        // would mix a function's definitions into the index.
        const file_identity refused[] = {source, index.identity};
        function_file.emplace(create_output_file(function_path(names, function_name), refused));
        blocks.function_file = &*function_file;
    }
    void function_ended(std::string_view) {
        blocks.function_file = nullptr;
        close_output(*function_file);
        function_file.reset();
    }
    void top_line_skipped() {}

    void block_opened(std::string_view name, int level) { blocks.block_opened(name, level); }
    void block_closed(std::string_view name, int level) { blocks.block_closed(name, level); }
    void line_skipped(int level) { blocks.line_skipped(level); }
    void statement_added(int level, std::string_view text) { blocks.statement_added(level, text); }
    void control_added(int level, std::string_view text) { blocks.control_added(level, text); }
    void else_read(int level) { blocks.else_read(level); }
    void conditional_ended(int level, bool had_else) { blocks.conditional_ended(level, had_else); }
    void loop_ended(int level) { blocks.loop_ended(level); }
};

// The failure's own message comes first; then every file that the clean-up
// on the way out could not leave holding exactly what was written.
void print_failure(std::string_view message, std::FILE* messages) {
    std::fwrite(message.data(), 1, message.size(), messages);
    std::string cleanup = take_cleanup_failures();
    std::fwrite(cleanup.data(), 1, cleanup.size(), messages);
}

}  // namespace

void translate_source(const arguments& args, std::FILE* messages) {
    source_stream source = load_source(args.source_path, true);
    translate_loaded(source, args, messages);
}

void translate_loaded(source_stream& source, const arguments& args, std::FILE* messages) {
    source_names names = derive_source_names(args.source_path, args.output_prefix);
    output_file index = create_output_file(names.index_path, {&source.identity, 1});

    source_walk walk{source, {}};
    source_translator translator{args, names, source.identity, index, {progress_lines(messages), source.bytes().data(), nullptr, {}, nullptr, {}}, {}};
    // Whatever the walk made of a source cut short under it, the lost bytes
    // are the failure to report.
    try {
        walk_source(walk, translator);
    } catch (const translation_failure&) {
        if (source_cut_short(source)) source_read_error(args.source_path);
        throw;
    }
    if (source_cut_short(source)) source_read_error(args.source_path);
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
