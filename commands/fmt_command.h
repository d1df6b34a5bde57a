#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct fmt_streams {
    std::FILE* in;   // the source when no file or - is given
    std::FILE* out;  // formatted text, diffs, the files --check lists
    std::FILE* err;  // the translator's errors in GNU form, usage errors
};

// The whole of blockcfg-fmt, in-process: the arguments after the program
// name in, the exit status out (0 done, 1 a source that does not translate
// or, under --check, one that would change; 2 a usage error).
int run_blockcfg_fmt(const std::vector<std::string>& args, const fmt_streams& io);
