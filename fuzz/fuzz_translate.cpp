// Runs the whole translation in-process on arbitrary bytes as the source.
// Every file a run writes lands in one scratch folder, emptied after each
// input: a function name can hold no separator, so no output escapes it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/translate_source.h"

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
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                  static_cast<std::streamsize>(size));
    run_blockcfg({source.string(), "cfg/", "gen_"}, messages);
    for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
    return 0;
}
