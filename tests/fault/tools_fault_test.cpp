// The checker, the formatter and the language server in a hostile
// environment: blockcfg-fmt -w with each call of the run failing in turn,
// through the preloaded shim (the file is always its original or its
// formatted text, with its mode, and nothing is left beside it; a failure is
// one message and status 1), and standard output on a full disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/child_run.h"

namespace {

using namespace child_run;

const std::string messy = "function f\n{\nsay \"hi\" $x\nsp_sc_flow_if a\n{\none\n}\n}\n";
const std::string tidy = "function f\n{\n  say \"hi\" $x\n  sp_sc_flow_if a\n  {\n    one\n  }\n}\n";

class fmt_fault : public testing::TestWithParam<const char*> {
protected:
    fs::path dir = fs::temp_directory_path() / ("blockcfg-fmt-fault-" + process_tag() + "-" + GetParam());
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
};

TEST_P(fmt_fault, the_file_is_whole_whatever_call_fails) {
    fs::path marker_path = dir.string() + ".marker";
    int injected = 0;
    for (int n = 1; n < 3000; ++n) {
        write_folder(dir, {{"a.src", messy}});
        ::chmod((dir / "a.src").c_str(), 0640);
        int marker = ::open(marker_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        options how;
        how.program = BLOCKCFG_FMT_EXE;
        how.environment = {{"LD_PRELOAD", FAULT_SHIM},
                           {"BLOCKCFG_FAULT_CALL", GetParam()},
                           {"BLOCKCFG_FAULT_MODE", "fail"},
                           {"BLOCKCFG_FAULT_ERRNO", std::to_string(EIO)},
                           {"BLOCKCFG_FAULT_N", std::to_string(n)}};
        how.marker = marker;
        outcome got = run(dir, {"-w", "a.src"}, how);
        ::close(marker);
        bool faulted = !read_file(marker_path).empty();
        folder now = read_folder(dir);
        std::string where = std::string(GetParam()) + " call " + std::to_string(n) + ": status " +
                            std::to_string(got.status) + ", messages: " + got.messages;
        ASSERT_EQ(now.size(), 1u) << "left beside it, " << where;
        const std::string& text = now.begin()->second;
        EXPECT_TRUE(text == messy || text == tidy) << where;
        struct stat status {};
        ::stat((dir / "a.src").c_str(), &status);
        EXPECT_EQ(status.st_mode & 07777, 0640u) << where;
        if (got.status == 0) {
            EXPECT_EQ(text, tidy) << where;
            EXPECT_EQ(got.messages, "") << where;
        } else {
            EXPECT_EQ(got.status, 1) << where;
            EXPECT_TRUE(got.messages.starts_with("blockcfg-fmt: ")) << where;
            EXPECT_EQ(std::count(got.messages.begin(), got.messages.end(), '\n'), 1) << where;
        }
        if (!faulted) break;
        ++injected;
    }
    fs::remove(marker_path);
    EXPECT_GT(injected, 0) << "the run never made a " << GetParam() << " call";
}

// Every program that writes standard output says so when it cannot, with
// status 1 (the translator writes nothing there).
TEST(standard_output, that_cannot_be_written_is_a_failure_of_every_program) {
    fs::path dir = fs::temp_directory_path() / ("blockcfg-full-" + process_tag());
    std::string messy_big;
    for (int i = 0; i < 5000; ++i) messy_big += "function f" + std::to_string(i) + "\n{\nsay hi\n}\n";
    std::string initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";
    write_folder(dir, {{"a.src", messy_big},
                       {"session", "Content-Length: " + std::to_string(initialize.size()) + "\r\n\r\n" + initialize}});
    struct program_case {
        const char* program;
        std::vector<std::string> args;
        const char* name;
    };
    const program_case cases[] = {
        {BLOCKCFG_FMT_EXE, {"a.src"}, "blockcfg-fmt"},
        {BLOCKCFG_CHECK_EXE, {"--format=sarif", "a.src"}, "blockcfg-check"},
        {BLOCKCFG_CHECK_EXE, {"--version"}, "blockcfg-check"},
        {BLOCKCFG_LSP_EXE, {}, "blockcfg-lsp"},
    };
    for (const program_case& c : cases) {
        options how;
        how.program = c.program;
        how.input = dir / "session";
        how.output = "/dev/full";
        outcome got = run(dir, c.args, how);
        EXPECT_EQ(got.status, 1) << c.name;
        EXPECT_EQ(got.messages, std::string(c.name) + ": cannot write standard output: No space left on device\n")
            << c.name;
    }
    fs::remove_all(dir);
}

// Standard input may be a socket, as the pipes some programs (node among
// them) start others with are: "-" reads it all the same.
TEST(standard_input, that_is_a_socket_is_read) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const std::string script = "function f\n{\n  sp_sc_flow_if\n}\n";
    ASSERT_EQ(::write(ends[0], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    ::shutdown(ends[0], SHUT_WR);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], 0);
        ::dup2(out[1], 2);
        ::execl(BLOCKCFG_CHECK_EXE, BLOCKCFG_CHECK_EXE, "--color=never", "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(ends[1]);
    std::string messages;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        messages.append(buffer, static_cast<std::size_t>(got));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(out[0]);
    ::close(ends[0]);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(messages.starts_with("<stdin>:3:3: warning: 'sp_sc_flow_if' needs a space")) << messages;
}

INSTANTIATE_TEST_SUITE_P(calls, fmt_fault,
                         testing::Values("open", "read", "write", "fsync", "fchmod", "fchown", "rename", "close",
                                         "malloc"),
                         [](const testing::TestParamInfo<const char*>& param_info) {
                             return std::string(param_info.param);
                         });

}  // namespace
