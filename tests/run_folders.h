#pragma once

// The folder a run works in, before and after: its files, the outcome of
// the run, and how each file it may have written stands.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/test_files.h"

namespace run_folders {

namespace fs = std::filesystem;

// Every file of a folder (not its subfolders) by name.
using folder = std::map<std::string, std::string>;

inline folder read_folder(const fs::path& dir) {
    folder files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

inline void write_folder(const fs::path& dir, const folder& files) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, content] : files) write_bytes(dir / name, content);
}

struct outcome {
    int status = -1;  // the exit status, or -1 when a signal ended the run
    int signal = 0;   // the signal that ended the run
    std::string messages;
};

// How a file a run may have written stands against that run's complete
// output and what the file held before.
enum class state { complete, untouched, prefix, corrupt };

inline state judge(const std::optional<std::string>& now, const std::string& complete,
                   const std::optional<std::string>& before) {
    if (now == complete) return state::complete;
    if (now == before) return state::untouched;
    if (now && complete.starts_with(*now)) return state::prefix;
    return state::corrupt;
}

inline std::optional<std::string> find(const folder& files, const std::string& name) {
    auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    return found->second;
}

}  // namespace run_folders
