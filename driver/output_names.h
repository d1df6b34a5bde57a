#pragma once

#include <string>
#include <string_view>

// The names derived once from the source path and the output prefix. `\`,
// `/` and `:` all separate directories, on every platform.
struct source_names {
    std::string source_directory;  // up to and including the last separator
    std::string base_name;         // the file name without its last extension
    std::string output_stem;       // source directory + output prefix
    std::string index_path;        // output stem + base name + ".cfg"
};

source_names derive_source_names(std::string_view source_path, std::string_view output_prefix);

// The function name of a header line's escaped text: everything after
// "function " up to the first "(", untrimmed and possibly empty.
std::string_view function_name_of(std::string_view header_text);

// A function name with a separator in it would steer the function file into
// another directory.
bool is_valid_function_name(std::string_view function_name);

// Where the host finds a function file, relative to the exec prefix.
std::string exec_target(const source_names& names, std::string_view function_name);

// Where this program writes a function file.
std::string function_path(const source_names& names, std::string_view function_name);
