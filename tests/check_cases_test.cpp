// The checker's table of cases and its corpus, one test per file, each
// registered when the build is configured (tests/CMakeLists.txt), so that a
// new file is run by the next build, as a golden case is:
//
//   tests/check/NAME.src, NAME.expected   a script with one mistake and the
//                                         exact GNU output it gives
//   tests/corpus/NAME.src                 a correct script as writers write
//                                         them, which gives no diagnostic
//
// BLOCKCFG_UPDATE_GOLDEN=1 rewrites the expected files from the output; read
// the difference before committing it. Every warning of the table has a
// case here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "check/checker.h"
#include "check/fix_engine.h"
#include "commands/check_command.h"
#include "syntax/diagnostics.h"
#include "tests/test_files.h"
#include "tests/translation_of.h"

namespace fs = std::filesystem;

namespace {

captured run_check(const std::vector<std::string>& args) {
    return capture([&](std::FILE* out, std::FILE* err) { return run_blockcfg_check(args, {out, err, false, false}); });
}

class check_case : public testing::TestWithParam<std::string> {};

TEST_P(check_case, gnu_output_matches) {
    fs::path dir = CHECK_CASES;
    std::string source = (dir / (GetParam() + ".src")).string();
    captured got = run_check({"--color=never", source});
    // The files are named as the output names them, relative to their folder.
    std::string shown = got.err;
    std::string folder = (dir / "").string();  // with its separator, as the system writes it
    for (std::size_t at; (at = shown.find(folder)) != std::string::npos;) shown.erase(at, folder.size());
    fs::path expected_path = dir / (GetParam() + ".expected");
    if (std::getenv("BLOCKCFG_UPDATE_GOLDEN")) write_bytes(expected_path, shown);
    std::string expected = read_file(expected_path);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(got.status, expected.find(": error: ") != std::string::npos ? 1 : 0);
    EXPECT_EQ(got.out, "");
}

INSTANTIATE_TEST_SUITE_P(cases, check_case, testing::ValuesIn(case_names(CHECK_CASES, ".src")),
                         [](const testing::TestParamInfo<std::string>& param_info) { return param_info.param; });

// NAME.intended beside a case: the script its writer meant. Following the
// checker's advice leads there: --fix=suggested leaves no diagnostic and a
// script that translates byte for byte as the intended one, and --fix
// alone gets there too or leaves a diagnostic, never a quiet script that
// means something else.
class mended_case : public testing::TestWithParam<std::string> {};

TEST_P(mended_case, fixes_lead_to_the_intended_script) {
    fs::path dir = CHECK_CASES;
    std::string source = read_file(dir / (GetParam() + ".src"));
    fs::path work = fs::temp_directory_path() / ("blockcfg-intended-" + process_tag() + "-" + GetParam());
    std::string intended = translation_of(work, read_file(dir / (GetParam() + ".intended")));
    EXPECT_TRUE(intended.starts_with("status 0\n")) << "the intended script does not translate";
    for (applicability most : {applicability::certain, applicability::suggested}) {
        fixed_source fixed = fix_source(source, {}, {}, most);
        bool suggested = most == applicability::suggested;
        if (!fixed.result.diagnostics.empty() && !suggested) continue;
        for (const diagnostic& d : fixed.result.diagnostics)
            ADD_FAILURE() << "after --fix=suggested: " << name_of(d) << ": " << d.message;
        EXPECT_EQ(translation_of(work, fixed.text), intended) << (suggested ? "--fix=suggested" : "--fix") << " gives\n"
                                                              << fixed.text;
    }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(cases, mended_case, testing::ValuesIn(case_names(CHECK_CASES, ".intended")),
                         [](const testing::TestParamInfo<std::string>& param_info) { return param_info.param; });

// Correct scripts as writers write them give no diagnostic, and neither
// kind of fix changes them.
class corpus_script : public testing::TestWithParam<std::string> {};

TEST_P(corpus_script, gives_no_diagnostic) {
    std::string path = (fs::path(CORPUS) / (GetParam() + ".src")).string();
    check_result checked = check_file(path);
    for (const diagnostic& d : checked.diagnostics) ADD_FAILURE() << name_of(d) << ": " << d.message;
    std::string text = read_file(path);
    EXPECT_EQ(fix_source(text, {}, {}, applicability::suggested).text, text);
}

INSTANTIATE_TEST_SUITE_P(corpus, corpus_script, testing::ValuesIn(case_names(CORPUS, ".src")),
                         [](const testing::TestParamInfo<std::string>& param_info) { return param_info.param; });

// A warning without a case could change its message, its place or its
// fix unseen.
TEST(check_cases, every_warning_has_a_case) {
    std::string expected;
    for (const std::string& name : case_names(CHECK_CASES, ".expected"))
        expected += read_file(fs::path(CHECK_CASES) / (name + ".expected"));
    expected += read_file(fs::path(CHECK_CASES) / "together" / "together.expected");
    for (const diagnostic_kind* kind = begin_kinds(); kind != end_kinds(); ++kind) {
        if (!kind->checked || kind->level != severity::warning) continue;
        EXPECT_NE(expected.find("[-W" + std::string(kind->name) + "]"), std::string::npos)
            << "no case in tests/check/ gives -W" << kind->name << ": add NAME.src and its NAME.expected";
    }
}

}  // namespace
