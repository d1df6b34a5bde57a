#pragma once

// A project's settings for the checker: the file .blockcfg.toml, found from
// a script's folder upwards, which says in the -W flags' own words which
// warnings are off, on and errors, for every script below it and for the
// paths it names:
//
//   [check]
//   warnings = ["-Wno-foreign-comment", "-Werror"]
//
//   [[check.paths]]
//   files = ["gen/**"]
//   warnings = ["-Wno-bare-call"]
//
// The file's flags come first, then those of each entry of check.paths
// whose patterns match the script (in the file's order), then the command
// line's: the last for a name counts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/warning_flags.h"

inline constexpr std::string_view settings_file_name = ".blockcfg.toml";

struct settings_paths {
    std::vector<std::string> patterns;  // relative to the file's folder
    std::vector<std::string> flags;     // without their "-W"
};

struct check_settings {
    std::vector<std::string> flags;  // without their "-W"
    std::vector<settings_paths> paths;
};

// Where the file is not what it must be: its line and column from 1.
struct settings_error {
    std::size_t line = 0, column = 0;
    std::string message;
};

// Reads the text of a settings file; false, with the first mistake in
// `error`, where it is not TOML or says anything the checker does not take.
bool read_settings(std::string_view text, check_settings& settings, settings_error& error);

// The flags for the script at `relative` (its path from the settings
// file's folder, with '/' between folders), in order.
std::vector<std::string> flags_for(const check_settings& settings, std::string_view relative);

// Whether a path matches a pattern: '*' stands for any characters but '/',
// '?' for one, and '**' for any characters, '/' included ("gen/**" is every
// script below gen/, "**/old_*.src" every old_ script in any folder).
bool path_matches(std::string_view pattern, std::string_view path);
