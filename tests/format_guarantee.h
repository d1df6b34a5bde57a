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
#include "tests/translation_of.h"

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
