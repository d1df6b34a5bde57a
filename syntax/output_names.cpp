/*
 * Cuts a source path into directory and base name by its text alone, then joins these with the
 * output prefix and a function name into file names.
 */
#include "syntax/output_names.h"

#include "syntax/keywords.h"

source_names derive_source_names(std::string_view source_path, std::string_view output_prefix) {
    std::size_t last_separator = source_path.find_last_of(path_separators);
    // The separator stays with the directory, so joining adds none: "a/m.txt" gives "a/" and
    // "m.txt".
    std::size_t name_start = last_separator == std::string_view::npos ? 0 : last_separator + 1;
    std::string_view file_name = source_path.substr(name_start);

    source_names names;
    names.source_directory = source_path.substr(0, name_start);
    // Without a dot rfind gives npos and the whole name is kept; "m.x.txt" gives "m.x".
    names.base_name = file_name.substr(0, file_name.rfind('.'));
    names.output_stem = names.source_directory;
    names.output_stem += output_prefix;
    names.index_path = names.output_stem + names.base_name + ".cfg";
    return names;
}

std::string exec_target(const source_names& names, std::string_view function_name) {
    std::string target = names.base_name;
    target += '_';
    target += function_name;
    target += ".cfg";
    return target;
}

std::string function_path(const source_names& names, std::string_view function_name) {
    // For "a/m.txt", prefix "x_" and function "f" this is "a/x_m_f.cfg".
    return names.output_stem + exec_target(names, function_name);
}
