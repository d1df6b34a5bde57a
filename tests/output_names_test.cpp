/*
 * Pins down how output file names follow from a source path, a prefix and a function name. The
 * first test takes one path through derive_source_names and feeds the result to exec_target and
 * function_path; the others cover reading a function's name from its header line and rejecting
 * names that hold a path separator.
 */
#include "syntax/output_names.h"
#include "syntax/block_walk.h"

#include <gtest/gtest.h>

namespace {

// A source path and output prefix, what they give, and the files of one
// function of that source.
struct names_case {
    const char* source_path;
    // Goes between directory and base name as plain text, so "gen/" adds a directory level while
    // "gen_" only lengthens the file name.
    const char* output_prefix;
    const char* source_directory;
    const char* base_name;
    const char* index_path;
    const char* function;
    // Carries neither directory nor prefix: "demo_greet.cfg", although the file itself is
    // "scripts/gen_demo_greet.cfg".
    const char* exec_target;
    const char* function_path;
};

TEST(output_names, derive_directory_base_name_index_and_function_files) {
    // The directory ends after the last slash, backslash or colon, and the base name loses only
    // what follows its last dot: "a.b.c" gives "a.b", while the dot in "dir.old/file" does not
    // count. An empty base or function name still keeps the underscore and extension.
    const names_case cases[] = {
        {"demo.src", "", "", "demo", "demo.cfg", "greet", "demo_greet.cfg", "demo_greet.cfg"},
        {"scripts/demo.src", "gen_", "scripts/", "demo", "scripts/gen_demo.cfg", "greet", "demo_greet.cfg",
         "scripts/gen_demo_greet.cfg"},
        {"scripts/demo.src", "gen_", "scripts/", "demo", "scripts/gen_demo.cfg", "", "demo_.cfg",
         "scripts/gen_demo_.cfg"},
        {"a.b.c", "", "", "a.b", "a.b.cfg", "f", "a.b_f.cfg", "a.b_f.cfg"},
        {"dir.old/file", "", "dir.old/", "file", "dir.old/file.cfg", "f", "file_f.cfg", "dir.old/file_f.cfg"},
        {".src", "", "", "", ".cfg", "f", "_f.cfg", "_f.cfg"},
        {"noext", "", "", "noext", "noext.cfg", "f", "noext_f.cfg", "noext_f.cfg"},
        {"C:demo.src", "", "C:", "demo", "C:demo.cfg", "f", "demo_f.cfg", "C:demo_f.cfg"},
        {"C:demo.src", "gen_", "C:", "demo", "C:gen_demo.cfg", "f", "demo_f.cfg", "C:gen_demo_f.cfg"},
        {"x/y\\z.src", "", "x/y\\", "z", "x/y\\z.cfg", "f", "z_f.cfg", "x/y\\z_f.cfg"},
        {"x/y\\z.src", "gen_", "x/y\\", "z", "x/y\\gen_z.cfg", "f", "z_f.cfg", "x/y\\gen_z_f.cfg"},
        {"a\\b/c:d.e.f", "p/", "a\\b/c:", "d.e", "a\\b/c:p/d.e.cfg", "f", "d.e_f.cfg", "a\\b/c:p/d.e_f.cfg"},
        {"dir/", "", "dir/", "", "dir/.cfg", "f", "_f.cfg", "dir/_f.cfg"},
        {"demo.src", "gen/", "", "demo", "gen/demo.cfg", "f", "demo_f.cfg", "gen/demo_f.cfg"},
        {"/abs/demo.cfg", "", "/abs/", "demo", "/abs/demo.cfg", "f", "demo_f.cfg", "/abs/demo_f.cfg"},
    };
    for (const names_case& c : cases) {
        source_names names = derive_source_names(c.source_path, c.output_prefix);
        EXPECT_EQ(names.source_directory, c.source_directory) << c.source_path;
        EXPECT_EQ(names.base_name, c.base_name) << c.source_path;
        EXPECT_EQ(names.output_stem, std::string(c.source_directory) + c.output_prefix) << c.source_path;
        EXPECT_EQ(names.index_path, c.index_path) << c.source_path;
        EXPECT_EQ(exec_target(names, c.function), c.exec_target) << c.source_path;
        EXPECT_EQ(function_path(names, c.function), c.function_path) << c.source_path;
    }
}

TEST(output_names, function_name_runs_from_keyword_to_first_parenthesis) {
    // Exactly one space after the keyword is dropped and the rest is kept as it stands, so extra
    // spaces become part of the name, and a header without a parenthesis gives everything to its
    // end.
    const std::pair<const char*, const char*> cases[] = {
        {"function greet(who)", "greet"},
        {"function greet (x)", "greet "},
        {"function  two", " two"},
        {"function whole rest", "whole rest"},
        {"function (x)", ""},
        {"function ", ""},
        {"function a(b)(c)", "a"},
        {"function %24x%22", "%24x%22"},
    };
    for (const auto& [header, name] : cases) EXPECT_EQ(function_name_of(header), name) << header;
}

TEST(output_names, function_name_may_not_hold_a_separator) {
    EXPECT_TRUE(is_valid_function_name("greet"));
    EXPECT_TRUE(is_valid_function_name(""));
    EXPECT_TRUE(is_valid_function_name("a.b %24"));
    // The same three characters that end a directory in the paths above, wherever they stand in
    // the name; dots, spaces and an empty name are accepted.
    for (const char* name : {"a/b", "a\\b", "C:", "/", "..\\x"}) EXPECT_FALSE(is_valid_function_name(name)) << name;
}

}  // namespace
