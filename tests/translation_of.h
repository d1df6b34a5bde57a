#pragma once

// What the translator makes of a text, for tests that hold one script to
// another: the same status, messages, files and bytes.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/translate_command.h"
#include "tests/test_files.h"

// What blockcfg writes and prints for `source`, run in `dir`.
inline std::string translation_of(const std::filesystem::path& dir, const std::string& source) {
    namespace fs = std::filesystem;
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_bytes(dir / "demo.src", source);
    std::FILE* messages = scratch_file();
    int status = run_blockcfg({(dir / "demo.src").string(), "cfg/", ""}, messages);
    std::string all = "status " + std::to_string(status) + "\n" + read_written(messages);
    std::fclose(messages);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "demo.src") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) all += file.filename().string() + ":\n" + read_file(file);
    return all;
}
