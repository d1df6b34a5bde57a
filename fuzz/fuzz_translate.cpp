// Runs the whole translation in-process on arbitrary bytes as the source,
// and the checker beside it: the two must agree on whether the source fails,
// with what message and at which line. A source that translates is also
// formatted: the formatted source must translate to the same bytes and
// messages, and formatting it again must change nothing. Its fixes must give
// no new diagnostic, and fixing again must change nothing. A source with no
// diagnostic is given one mistake writers make, which its fixes must mend
// into it or leave reported. A check that follows an edit of a statement's
// words must be the check of the edited source. Every file a run writes lands in one scratch
// folder, emptied after each input: a function name can hold no separator,
// so no output escapes it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/agreement.h"
#include "tests/edit_guarantee.h"
#include "tests/fix_guarantee.h"
#include "tests/format_guarantee.h"
#include "tests/mistake_guarantee.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch_folder() {
    std::string pattern = (fs::temp_directory_path() / "blockcfg-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path work = scratch_folder();
    static std::FILE* messages = std::fopen("/dev/null", "w");
    const fs::path source = work / "demo.src";
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string wrong = disagreement(source.string(), messages);
    if (!wrong.empty()) {
        std::fprintf(stderr, "checker and translator disagree: %s\n", wrong.c_str());
        std::abort();
    }
    for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
    wrong = format_guarantee_broken(std::string(reinterpret_cast<const char*>(data), size), 2, work);
    if (!wrong.empty()) {
        std::fprintf(stderr, "formatting changed the translation: %s\n", wrong.c_str());
        std::abort();
    }
    for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
    wrong = fix_guarantee_broken(std::string(reinterpret_cast<const char*>(data), size));
    if (!wrong.empty()) {
        std::fprintf(stderr, "--fix broke its promise: %s\n", wrong.c_str());
        std::abort();
    }
    wrong =
        edit_guarantee(std::string(reinterpret_cast<const char*>(data), size), static_cast<unsigned>(size), 4).broken;
    if (!wrong.empty()) {
        std::fprintf(stderr, "a followed check is not the check of the edited source: %s\n", wrong.c_str());
        std::abort();
    }
    wrong =
        mistake_guarantee_broken(std::string(reinterpret_cast<const char*>(data), size), static_cast<unsigned>(size));
    if (!wrong.empty()) {
        std::fprintf(stderr, "advice led somewhere wrong: %s\n", wrong.c_str());
        std::abort();
    }
    return 0;
}
