#pragma once

// The formatter's guarantee, checked on one source: when the source
// translates, the formatted source translates to the same files with the
// same bytes and the same messages, and formatting it again changes nothing.
// Used by the property test and the fuzzer.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/translate_command.h"
#include "format/formatter.h"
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

// What breaks the guarantee on `source`, or nothing; `work` is scratch room.
inline std::string format_guarantee_broken(const std::string& source, int indent, const std::filesystem::path& work) {
    format_result once = format_source(source, indent);
    if (once.failure) return "";
    // One folder for both, since messages name the paths.
    std::string original = translation_of(work / "run", source);
    if (translation_of(work / "run", once.text) != original) return "the formatted source translates differently";
    if (format_source(once.text, indent).text != once.text) return "formatting twice changes the text again";
    return "";
}
