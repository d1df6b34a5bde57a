#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "check/settings_files.h"

// Where blockcfg-check writes, and what it knows of its terminal.
struct check_streams {
    std::FILE* out;  // JSON and SARIF reports, --help, --version
    std::FILE* err;  // GNU diagnostics and usage errors
    bool err_is_terminal;
    bool no_color;  // NO_COLOR is set
    // False for a console that cannot show colour sequences, which would
    // appear as text: no colour is written there, even when asked for.
    bool err_shows_colour = true;
    // Applies a script's settings file (.blockcfg.toml); null where there
    // are no files to find (the playground, whose module then carries no
    // TOML reader).
    bool (*apply_settings)(settings_files&, const std::string& script, warning_flags&,
                           std::string& problem) = ::apply_settings;
};

// The whole of blockcfg-check, in-process: the arguments after the program
// name in, the exit status out (0 clean, 1 errors or warnings under
// -Werror, 2 a usage error).
int run_blockcfg_check(const std::vector<std::string>& args, const check_streams& io);
