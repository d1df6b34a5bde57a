#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "syntax/source.h"

// The three positional arguments, used verbatim.
struct arguments {
    std::string source_path;
    std::string exec_prefix;    // in front of every function file name in the index file
    std::string output_prefix;  // between the source directory and every written file's name
};

// A source file read whole before any output is created, so that an
// unreadable source (missing, a folder, an I/O error) leaves no file
// behind: the file as loaded, and the stream the walk reads.
struct loaded_source {
    platform::loaded_file file;
    source_stream stream;
};

// Fails with "File read error: <path>". With `map`, a regular file is
// mapped where the system allows.
loaded_source load_source(const std::string& path, bool map = false);

// Translates one source: the index file and one function file per function.
// Progress lines go to `messages`; a failure throws translation_failure.
void translate_source(const arguments& args, std::FILE* messages);

// The same for a source already read; after a failure the stream's position
// tells where the translator stopped.
void translate_loaded(loaded_source& source, const arguments& args, std::FILE* messages);
