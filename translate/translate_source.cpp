#include "translate/translate_source.h"

#include <optional>
#include <utility>
#include <string_view>

#include "syntax/block_walk.h"
#include "syntax/failure.h"
#include "syntax/keywords.h"
#include "syntax/source.h"
#include "translate/block_translator.h"
#include "translate/output_file.h"
#include "syntax/output_names.h"

namespace {

// The walk of a whole source: the index line and the function file of each
// function, and the translation of its blocks.
struct source_translator : block_translator {
    const arguments& args;
    const source_names& names;
    const platform::file_identity& source_identity;
    output_file& index;
    std::optional<output_file> open_function_file;

    source_translator(const arguments& a, const source_names& n, const loaded_source& loaded, output_file& i,
                      std::FILE* messages)
        : block_translator{{}, progress_lines(messages), loaded.stream.bytes().data(), nullptr, {}, nullptr, {}, false},
          args(a),
          names(n),
          source_identity(loaded.file.identity),
          index(i) {}

    void function_started(std::string_view, std::string_view function_name) {
        escaped_names = names_hold_escapes(function_name);
        write_output(index, "sp_sc_exec_file \"");
        write_output(index, args.exec_prefix);
        write_output(index, exec_target(names, function_name));
        write_output(index, "\"\r\n");
        // The index file stays open and locked; writing through a link to it
        // would mix a function's definitions into the index.
        const platform::file_identity refused[] = {source_identity, index.identity};
        // Unlocked: the index's lock keeps every run that writes it out.
        open_function_file.emplace(create_output_file(function_path(names, function_name), refused, false));
        function_file = &*open_function_file;
    }
    void function_ended(std::string_view) {
        function_file = nullptr;
        close_output(*open_function_file);
        open_function_file.reset();
    }
};

}  // namespace

loaded_source load_source(const std::string& path, bool map) {
    loaded_source source;
    if (!platform::load_file(path, map, end_of_input, source.file)) source_read_error(path);
    source.stream =
        source.file.mapping ? source_borrowing(source.file.bytes()) : source_owning(std::move(source.file.data));
    return source;
}

void translate_source(const arguments& args, std::FILE* messages) {
    loaded_source source = load_source(args.source_path, true);
    translate_loaded(source, args, messages);
}

void translate_loaded(loaded_source& source, const arguments& args, std::FILE* messages) {
    source_names names = derive_source_names(args.source_path, args.output_prefix);
    output_file index = create_output_file(names.index_path, {&source.file.identity, 1}, true);

    source_walk walk{source.stream, {}};
    source_translator translator(args, names, source, index, messages);
    // Whatever the walk made of a source cut short under it, the lost bytes
    // are the failure to report.
    try {
        walk_source(walk, translator);
    } catch (const translation_failure&) {
        if (platform::lost_pages(source.file)) source_read_error(args.source_path);
        throw;
    }
    if (platform::lost_pages(source.file)) source_read_error(args.source_path);
    close_output(index);
}
