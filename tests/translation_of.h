#pragma once

// What the translator makes of a text, for tests that hold a fixed script
// to the script its writer meant: the same files with the same bytes.

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "syntax/failure.h"
#include "tests/test_files.h"
#include "translate/translate_source.h"

// What the translator writes for `text` as the script NAME.src: each file
// by its name, and its failure's message, if it fails.
inline std::map<std::string, std::string> translation_of(const std::string& name, const std::string& text) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("blockcfg-intended-" + process_tag() + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    write_bytes(dir / (name + ".src"), text);
    std::map<std::string, std::string> files;
    std::FILE* messages = scratch_file();
    try {
        translate_source({(dir / (name + ".src")).string(), "cfg/", ""}, messages);
    } catch (const translation_failure& failure) {
        files["(failure)"] = message_of(failure);
    }
    std::fclose(messages);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".cfg") files[entry.path().filename().string()] = read_file(entry.path());
    std::filesystem::remove_all(dir);
    return files;
}
