// End-to-end cases: each folder under tests/golden/ is one run of the built
// executable in a fresh temporary folder.
//
//   args      one argument per line (an empty file: no arguments)
//   input/    files placed in the work folder before the run
//   setup     optional shell script run in the work folder before the run
//   expected/ every file the run creates or rewrites, byte for byte
//   stderr    what the run prints on standard error (missing: nothing)
//   status    the exit status (missing: 0)
//
// After the run the work folder must hold exactly what it held before, with
// the files of expected/ laid over it: nothing else may have been created.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/child_run.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> read_args(const fs::path& path) {
    std::vector<std::string> args;
    std::string all = read_file(path);
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        args.push_back(all.substr(start, end - start));
    return args;
}

// The work folder's tree: each path with its kind and, for a file, its bytes
// and, for a link, its target. Links are never followed.
using tree = std::map<std::string, std::string>;

tree snapshot(const fs::path& root) {
    tree entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().lexically_relative(root).string();  // links are not followed
        if (it->is_symlink())
            entries[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "folder";
        else
            entries[name] = "file: " + read_file(it->path());
    }
    return entries;
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(GOLDEN_DIR))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class golden : public testing::TestWithParam<std::string> {};

TEST_P(golden, case_matches) {
    fs::path case_dir = fs::path(GOLDEN_DIR) / GetParam();
#ifdef _WIN32
    // A setup script is POSIX shell, and a backslash in a file name
    // separates folders here.
    if (fs::exists(case_dir / "setup") || GetParam() == "path_backslash_after_slash") GTEST_SKIP() << "a POSIX case";
#endif
    fs::path scratch = fs::temp_directory_path() / ("blockcfg-golden-" + GetParam() + "-" + process_tag());
    fs::remove_all(scratch);
    fs::path work = scratch / "work";
    fs::create_directories(work);
    if (fs::exists(case_dir / "input")) fs::copy(case_dir / "input", work, fs::copy_options::recursive);
    if (fs::exists(case_dir / "setup")) {
        std::string command = "cd '" + work.string() + "' && sh '" + (case_dir / "setup").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "setup failed";
    }

    tree expected = snapshot(work);
    if (fs::exists(case_dir / "expected"))
        for (const auto& [name, content] : snapshot(case_dir / "expected")) expected[name] = content;

    child_run::outcome result = child_run::run(work, read_args(case_dir / "args"));
    std::string status = fs::exists(case_dir / "status") ? read_file(case_dir / "status") : "0\n";
    EXPECT_EQ(std::to_string(result.signal ? 128 + result.signal : result.status) + "\n", status);
    EXPECT_EQ(result.messages, fs::exists(case_dir / "stderr") ? read_file(case_dir / "stderr") : "");

    tree actual = snapshot(work);
    for (const auto& [name, content] : expected) {
        auto found = actual.find(name);
        if (found == actual.end())
            ADD_FAILURE() << "missing: " << name;
        else
            EXPECT_EQ(found->second, content) << "in " << name;
    }
    for (const auto& [name, content] : actual)
        if (!expected.count(name)) ADD_FAILURE() << "unexpected: " << name << "\n" << content;

    if (!HasFailure()) fs::remove_all(scratch);
}

#ifndef _WIN32
// Standard error read by a program that has already gone: the progress lines
// are lost, the translation is not.
TEST(standard_error, closed_reader_does_not_end_the_run) {
    fs::path work = fs::temp_directory_path() / ("blockcfg-closed-stderr-" + process_tag());
    fs::remove_all(work);
    fs::create_directories(work);
    std::string source;
    for (int i = 0; i < 2000; ++i) source += "function f" + std::to_string(i) + "\n{\n  say hi\n}\n";
    std::ofstream(work / "demo.src", std::ios::binary) << source;

    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
    pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(pipe_ends[1], STDERR_FILENO) < 0 || ::chdir(work.c_str()) != 0) ::_exit(127);
        std::vector<std::string> words = child_run::runner();
        for (const char* word : {BLOCKCFG_EXE, "demo.src", "", ""}) words.push_back(word);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    int wait_status = 0;
    ::waitpid(child, &wait_status, 0);
    ASSERT_TRUE(WIFEXITED(wait_status)) << "ended by signal " << WTERMSIG(wait_status);
    EXPECT_EQ(WEXITSTATUS(wait_status), 0);
    EXPECT_EQ(read_file(work / "demo_f1999.cfg"),
              "zero f1999\r\nsp_sc_cvar_append f1999 \"say hi\"\r\nsp_sc_cvar_unescape f1999 f1999\r\n\r\n");
    if (!HasFailure()) fs::remove_all(work);
}
#endif

INSTANTIATE_TEST_SUITE_P(cases, golden, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& param_info) {
                             std::string name = param_info.param;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
