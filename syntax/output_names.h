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

// Where the host finds a function file, relative to the exec prefix.
std::string exec_target(const source_names& names, std::string_view function_name);

// Where this program writes a function file.
std::string function_path(const source_names& names, std::string_view function_name);
