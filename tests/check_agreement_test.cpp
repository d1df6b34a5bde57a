// The checker against the translator on seeded random sources built from
// the lines that trip script writers up: every source either translates and
// the checker finds no error, or fails and the checker's one error carries
// the translator's message at the line where it stopped.
//
// BLOCKCFG_SEED and BLOCKCFG_CASES choose other sources than the default ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tests/agreement.h"
#include "tests/random_sources.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

TEST(check_agreement, checker_and_translator_agree_on_random_sources) {
    unsigned seed = test_seed(20261222);
    int cases = std::getenv("BLOCKCFG_CASES") ? std::stoi(std::getenv("BLOCKCFG_CASES")) : 2000;
    fs::path work = fs::temp_directory_path() / ("blockcfg-agreement-" + process_tag());
    std::FILE* messages = std::fopen("/dev/null", "w");
    for (int i = 0; i < cases; ++i) {
        std::mt19937 random(seed + static_cast<unsigned>(i));
        std::string source = random_source(random);
        fs::remove_all(work);
        fs::create_directories(work);
        write_bytes(work / "demo.src", source);
        std::string wrong = disagreement((work / "demo.src").string(), messages);
        ASSERT_EQ(wrong, "") << "seed " << seed + static_cast<unsigned>(i) << ", source:\n" << source;
    }
    std::fclose(messages);
    fs::remove_all(work);
}

}  // namespace
