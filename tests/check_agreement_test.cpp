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

#include <unistd.h>

#include "tests/agreement.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

// Lines as written, near misses among them; a source mixes them with
// well-formed blocks so that runs get past their first lines.
const std::string_view tricky_lines[] = {
    "{", "}", "} ", "\t}", "} else {", "else", "else {", "elsewhere", "  else", "", "// note",
    "sp_sc_flow_if a", "sp_sc_flow_if", "sp_sc_flow_if\tb", "sp_sc_flow_while w", "sp_sc_flow_while",
    "function f", "function g(x)", "function ", "function a/b", "\tfunction h", "say \"hi\" $x 100%",
    "function a$b%", "function \"q\"/$x", "sp_sc_flow_if \"$a\" == 1",
    "say", "  {", "{ ", "x\r", "\xEF\xBB\xBF" "function bom", std::string_view("a\0b", 3),
};

std::string random_source(std::mt19937& random) {
    std::string source;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(tricky_lines)) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    std::uniform_int_distribution<int> coin(0, 3);
    int lines = length(random);
    for (int i = 0; i < lines; ++i) {
        switch (coin(random)) {
        case 0: source += "function f" + std::to_string(i) + "\n{\n  x\n"; break;
        case 1: source += "  sp_sc_flow_if c\n  {\n  }\n"; break;
        default: source += tricky_lines[pick(random)]; source += '\n';
        }
    }
    if (coin(random) == 0) source.pop_back();  // no line feed at the end
    if (coin(random) == 0) source += "}\n";
    return source;
}

TEST(check_agreement, checker_and_translator_agree_on_random_sources) {
    unsigned seed = std::getenv("BLOCKCFG_SEED") ? std::stoul(std::getenv("BLOCKCFG_SEED")) : 20261222;
    int cases = std::getenv("BLOCKCFG_CASES") ? std::stoi(std::getenv("BLOCKCFG_CASES")) : 2000;
    fs::path work = fs::temp_directory_path() / ("blockcfg-agreement-" + std::to_string(::getpid()));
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
