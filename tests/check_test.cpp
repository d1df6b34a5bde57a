// The checker's diagnostics: a table of scripts in tests/check/, one mistake
// each, with the exact GNU output beside each (NAME.src, NAME.expected), and
// in-process tests of what a table cannot hold.
//
// BLOCKCFG_UPDATE_GOLDEN=1 rewrites the expected files from the output; read
// the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "check/checker.h"
#include "check/report.h"
#include "driver/check_command.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

struct captured {
    int status;
    std::string out;
    std::string err;
};

captured run_check(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = run_blockcfg_check(args, {out, err, false, false});
    captured result{status, read_written(out), read_written(err)};
    std::fclose(out);
    std::fclose(err);
    return result;
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CHECK_CASES))
        if (entry.path().extension() == ".src") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class check_case : public testing::TestWithParam<std::string> {};

TEST_P(check_case, gnu_output_matches) {
    fs::path dir = CHECK_CASES;
    std::string source = (dir / (GetParam() + ".src")).string();
    captured got = run_check({"--color=never", source});
    // The files are named as the output names them, relative to their folder.
    std::string shown = got.err;
    for (std::size_t at; (at = shown.find(dir.string() + "/")) != std::string::npos;)
        shown.erase(at, dir.string().size() + 1);
    fs::path expected_path = dir / (GetParam() + ".expected");
    if (std::getenv("BLOCKCFG_UPDATE_GOLDEN")) write_bytes(expected_path, shown);
    std::string expected = read_file(expected_path);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(got.status, expected.find(": error: ") != std::string::npos ? 1 : 0);
    EXPECT_EQ(got.out, "");
}

INSTANTIATE_TEST_SUITE_P(cases, check_case, testing::ValuesIn(case_names()));

}  // namespace
