#pragma once

#include <cstdio>
#include <string>

// The three positional arguments, used verbatim.
struct arguments {
    std::string source_path;
    std::string exec_prefix;    // in front of every function file name in the index file
    std::string output_prefix;  // between the source directory and every written file's name
};

struct source_stream;

// Translates one source: the index file and one function file per function.
// Progress lines go to `messages`; a failure throws translation_failure.
void translate_source(const arguments& args, std::FILE* messages);

// The same for a source already read; after a failure the stream's position
// tells where the translator stopped.
void translate_loaded(source_stream& source, const arguments& args, std::FILE* messages);
