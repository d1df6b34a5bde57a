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
    std::string path;    // as found, with '/' between folders
    std::string folder;  // where it stands, ending in '/': its patterns start there
    check_settings settings;
    bool readable = true;
    std::string reason;  // why it could not be read
    bool valid = true;   // read, and what it says is taken
    settings_error error;
};

// What a script's settings file gives it: its flags in order, or the
// file's mistake.
struct script_settings {
    std::vector<std::string> flags;
    std::string problem;  // empty where the file (or none) is taken
};

// The files found, by folder, and what each script was given: the scripts
// of one folder share one look up the folders, each file is read once, and
// a script asked for again (a document at each edit) costs one look-up.
struct settings_files {
    std::map<std::string, std::shared_ptr<settings_file>> by_folder;  // none found: null
    std::map<std::string, std::shared_ptr<settings_file>> by_path;
    std::map<std::string, script_settings> by_script;
};

// The script's flags from its settings file (.blockcfg.toml at or above its
// folder, the nearest counting) applied to `flags`; false, with the file's
// mistake as "FILE:LINE:COLUMN: error: MESSAGE" in `problem`, where the
// file cannot be taken (its flags are then none). `script` is a path as
// given, from the working directory or the root.
bool apply_settings(settings_files& files, const std::string& script, warning_flags& flags, std::string& problem);
