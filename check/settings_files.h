#pragma once

// Finding a script's settings file (.blockcfg.toml at or above its folder,
// the nearest counting) and reading it once for every script it serves.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "check/settings.h"
#include "platform/platform.h"

struct settings_file {
    std::string path;    // as found, '/' or the system's separators
    std::string folder;  // where it stands, ending in a separator: its patterns start there
    check_settings settings;
    bool readable = true;
    std::string reason;  // why it could not be read
    bool valid = true;   // read, and what it says is taken
    settings_error error;
    platform::file_stamp stamp;  // as read, so that a change is seen
};

// The files found, by folder: the scripts of one folder share one look up
// the folders, and each file is read once.
struct settings_files {
    std::map<std::string, std::shared_ptr<settings_file>> by_folder;  // none found: null
    std::map<std::string, std::shared_ptr<settings_file>> by_path;
};

// The settings file for the script at `script` (a path as given, from the
// working directory or the root), or null where none stands above it.
std::shared_ptr<settings_file> find_settings(settings_files& files, const std::string& script);

// The flags the file gives the script, in order (none without a file).
std::vector<std::string> settings_flags(const settings_file* file, const std::string& script);

// The message for a file that could not be read or taken, as
// "FILE:LINE:COLUMN: error: MESSAGE".
std::string settings_problem(const settings_file& file);

// The script's flags from its settings file applied to `flags`; false,
// with the file's mistake in `problem`, where the file cannot be taken
// (its flags are then none).
bool apply_settings(settings_files& files, const std::string& script, warning_flags& flags, std::string& problem);
