// The checker, the formatter and the language server in a hostile
// environment: blockcfg-fmt -w with each call of the run failing in turn,
// through the preloaded shim (the file is always its original or its
// formatted text, with its mode, and nothing is left beside it; a failure is
// one message and status 1), and standard output on a full disk.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "tests/child_run.h"

namespace {

using namespace child_run;

const std::string messy = "function f\n{\nsay \"hi\" $x\nsp_sc_flow_if a\n{\none\n}\n}\n";
const std::string tidy = "function f\n{\n  say \"hi\" $x\n  sp_sc_flow_if a\n  {\n    one\n  }\n}\n";
// A certain fix for the checker: the keyword's missing space.
const std::string unfixed = "function f\n{\n  say hi\n  sp_sc_flow_if(a)\n  {\n  }\n}\n";
const std::string fixed = "function f\n{\n  say hi\n  sp_sc_flow_if (a)\n  {\n  }\n}\n";
// Formatting that shrinks the file, so that cutting it short is a step.
const std::string wide = "function f\n{\n          say hi\n          say ho\n}\n";
const std::string narrow = "function f\n{\n  say hi\n  say ho\n}\n";

// A rewrite by one of the two tools, of a file with one name or two.
struct rewrite_case {
    const char* program;
    const char* option;
    const std::string* before;
    const std::string* after;
    const char* prefix;
    bool linked;  // a second name, so that the file is rewritten in place
};

const rewrite_case rewrites[] = {
    {BLOCKCFG_FMT_EXE, "-w", &messy, &tidy, "blockcfg-fmt: ", false},
    {BLOCKCFG_FMT_EXE, "-w", &messy, &tidy, "blockcfg-fmt: ", true},
    {BLOCKCFG_FMT_EXE, "-w", &wide, &narrow, "blockcfg-fmt: ", true},
    {BLOCKCFG_CHECK_EXE, "--fix", &unfixed, &fixed, "blockcfg-check: ", false},
    {BLOCKCFG_CHECK_EXE, "--fix", &unfixed, &fixed, "blockcfg-check: ", true},
};

struct fault_case {
    const char* call;
    rewrite_case rewrite;
    const char* mode = "fail";  // or "persist": that call and every later one fail
};

std::vector<fault_case> fault_cases() {
    std::vector<fault_case> cases;
    // Written beside the file and renamed over it, or rewritten in place.
    const std::vector<std::string> beside = {"fchmod", "fchown", "renameat2", "write"},
                                   in_place = {"ftruncate", "pwrite"};
    for (const char* call : {"open", "read", "pread", "write", "pwrite", "fsync", "close", "malloc", "fstat", "flock",
                             "fchmod", "fchown", "renameat2", "ftruncate", "fallocate"}) {
        for (const rewrite_case& rewrite : rewrites) {
            bool grows = rewrite.after->size() > rewrite.before->size();
            bool shrinks = rewrite.after->size() < rewrite.before->size();
            if (std::count(beside.begin(), beside.end(), call) && rewrite.linked) continue;
            if (std::count(in_place.begin(), in_place.end(), call) && !rewrite.linked) continue;
            if (call == std::string("fallocate") && !(rewrite.linked && grows)) continue;
            if (call == std::string("ftruncate") && !shrinks) continue;
            cases.push_back({call, rewrite});
            // A disk that fails every write from some point on, the writes
            // that would put the old text back included.
            if (rewrite.linked &&
                (call == std::string("pwrite") || call == std::string("ftruncate") || call == std::string("fsync")))
                cases.push_back({call, rewrite, "persist"});
        }
    }
    return cases;
}

std::string case_name(const fault_case& c) {
    return std::string(c.call) + (c.rewrite.program == std::string(BLOCKCFG_FMT_EXE) ? "_fmt" : "_check") +
           (c.rewrite.linked ? "_linked" : "") +
           (c.rewrite.after->size() < c.rewrite.before->size() ? "_shrinking" : "") +
           (c.mode == std::string("fail") ? "" : std::string("_") + c.mode);
}

class rewrite_fault : public testing::TestWithParam<fault_case> {
protected:
    fs::path dir =
        fs::temp_directory_path() / ("blockcfg-rewrite-fault-" + process_tag() + "-" + case_name(GetParam()));
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
};

// Whatever call fails, the file is exactly its old text or its new one
// under every name, with its mode, and nothing is left beside it; a failure
// names the file, with status 1.
TEST_P(rewrite_fault, the_file_is_whole_whatever_call_fails) {
    const fault_case& c = GetParam();
    const rewrite_case& r = c.rewrite;
    fs::path marker_path = dir.string() + ".marker";
    int injected = 0;
    for (int n = 1; n < 3000; ++n) {
        write_folder(dir, {{"a.src", *r.before}});
        ::chmod((dir / "a.src").c_str(), 0640);
        if (r.linked) fs::create_hard_link(dir / "a.src", dir / "b.src");
        int marker = ::open(marker_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        options how;
        how.program = r.program;
        how.environment = {{"LD_PRELOAD", FAULT_SHIM},
                           {"BLOCKCFG_FAULT_CALL", c.call},
                           {"BLOCKCFG_FAULT_MODE", c.mode},
                           {"BLOCKCFG_FAULT_ERRNO", std::to_string(EIO)},
                           {"BLOCKCFG_FAULT_N", std::to_string(n)}};
        how.marker = marker;
        outcome got = run(dir, {r.option, "a.src"}, how);
        ::close(marker);
        bool faulted = !read_file(marker_path).empty();
        folder now = read_folder(dir);
        std::string where = case_name(c) + " call " + std::to_string(n) + ": status " + std::to_string(got.status) +
                            ", messages: " + got.messages;
        ASSERT_EQ(now.size(), r.linked ? 2u : 1u) << "left beside it, " << where;
        const std::string& text = now["a.src"];
        EXPECT_TRUE(text == *r.before || text == *r.after) << where;
        if (r.linked) {
            EXPECT_EQ(now["b.src"], text) << where;
        }
        struct stat status {};
        ::stat((dir / "a.src").c_str(), &status);
        EXPECT_EQ(status.st_mode & 07777, 0640u) << where;
        if (got.status == 0) {
            EXPECT_EQ(text, *r.after) << where;
            EXPECT_EQ(got.messages, "") << where;
        } else {
            EXPECT_EQ(got.status, 1) << where;
            EXPECT_TRUE(got.messages.starts_with(r.prefix) || got.messages.starts_with("a.src:")) << where;
            EXPECT_NE(got.messages.find(r.prefix), std::string::npos) << where;
        }
        if (!faulted) break;
        ++injected;
    }
    fs::remove(marker_path);
    EXPECT_GT(injected, 0) << "the run never made a " << c.call << " call";
}

class rewrite_refusal : public testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("blockcfg-refusal-" + process_tag());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
};

// What is no regular file, or cannot be written, is refused with why and
// status 1 before anything waits or changes: by both tools alike.
TEST_F(rewrite_refusal, what_cannot_be_rewritten_is_named_with_why) {
    write_bytes(dir / "read_only.src", messy);
    ::chmod((dir / "read_only.src").c_str(), 0444);
    ::mkfifo((dir / "fifo.src").c_str(), 0644);
    struct refusal {
        std::string path;
        std::string why;  // after "cannot read PATH: " or "cannot write PATH: "
    };
    const refusal refusals[] = {
        {"read_only.src", "cannot write read_only.src: it is read-only"},
        {"fifo.src", "cannot read fifo.src: not a regular file"},
        {"/dev/null", "cannot read /dev/null: not a regular file"},
        {".", "cannot read .: is a folder"},
        {"missing.src", "cannot read missing.src: No such file or directory"},
    };
    for (const rewrite_case& r : rewrites) {
        if (r.linked) continue;
        write_bytes(dir / "read_only.src", *r.before);
        for (const refusal& c : refusals) {
            options how;
            how.program = r.program;
            outcome got = run(dir, {r.option, c.path}, how);
            EXPECT_EQ(got.status, 1) << r.program << " " << c.path;
            EXPECT_NE(got.messages.find(r.prefix + c.why + "\n"), std::string::npos)
                << r.program << " " << c.path << ": " << got.messages;
        }
        EXPECT_EQ(read_file(dir / "read_only.src"), *r.before) << r.program;
        ::chmod((dir / "read_only.src").c_str(), 0644);
        fs::remove(dir / "read_only.src");
        write_bytes(dir / "read_only.src", *r.before);
        ::chmod((dir / "read_only.src").c_str(), 0444);
    }
}

// A file that cannot be told writable for another reason than a refusal
// (an I/O error) is not called read-only.
TEST_F(rewrite_refusal, an_error_that_is_no_refusal_is_not_called_read_only) {
    for (const rewrite_case& r : rewrites) {
        if (r.linked) continue;
        write_bytes(dir / "a.src", *r.before);
        options how;
        how.program = r.program;
        how.environment = {{"LD_PRELOAD", FAULT_SHIM},
                           {"BLOCKCFG_FAULT_CALL", "access"},
                           {"BLOCKCFG_FAULT_MODE", "fail"},
                           {"BLOCKCFG_FAULT_ERRNO", std::to_string(EIO)},
                           {"BLOCKCFG_FAULT_N", "1"}};
        outcome got = run(dir, {r.option, "a.src"}, how);
        EXPECT_EQ(got.status, 1) << r.program;
        EXPECT_NE(got.messages.find(std::string(r.prefix) + "cannot write a.src: Input/output error\n"),
                  std::string::npos)
            << r.program << ": " << got.messages;
        EXPECT_EQ(read_file(dir / "a.src"), *r.before) << r.program;
    }
}

// A same-size write whose times are set back (touch -r) between the read
// and the replace is no older text to overwrite.
TEST_F(rewrite_refusal, a_change_that_sets_the_times_back_is_seen) {
    fs::path path = dir / "a.src";
    write_bytes(path, messy);
    std::string bytes, reason;
    platform::file_stamp stamp;
    platform::file_lock lock;
    ASSERT_TRUE(platform::read_file_to_rewrite(path.string(), bytes, stamp, lock, reason));
    struct stat before {};
    ::stat(path.c_str(), &before);
    std::string other = messy;
    other[other.find("hi")] = 'H';
    write_bytes(path, other);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    EXPECT_FALSE(platform::replace_file(path.string(), tidy, bytes, stamp, reason));
    EXPECT_EQ(reason, "it changed since it was read, so it is left as it is");
    EXPECT_EQ(read_file(path), other);
}

// blockcfg-check --fix and blockcfg-fmt -w of one file at once: each waits
// for the other, so that both changes are kept, in either order.
TEST_F(rewrite_refusal, two_tools_at_once_keep_both_changes) {
    // Large enough that the two runs overlap.
    std::string source;
    for (int i = 0; i < 20000; ++i)
        source += "function f" + std::to_string(i) + "\n{\nsay hi\n  sp_sc_flow_if a\n  {\n  } else {\n  }\n}\n";
    auto both = [&](bool fix_first) {
        write_bytes(dir / "a.src", source);
        options fix, fmt;
        fix.program = BLOCKCFG_CHECK_EXE;
        fmt.program = BLOCKCFG_FMT_EXE;
        for (int step = 0; step < 2; ++step) {
            bool fixing = (step == 0) == fix_first;
            run(dir, {fixing ? "--fix" : "-w", "a.src"}, fixing ? fix : fmt);
        }
        return read_file(dir / "a.src");
    };
    const std::string fix_then_fmt = both(true), fmt_then_fix = both(false);
    ASSERT_TRUE(fix_then_fmt != source && fmt_then_fix != source);
    for (int run_number = 0; run_number < 10; ++run_number) {
        write_bytes(dir / "a.src", source);
        options fix, fmt;
        fix.program = BLOCKCFG_CHECK_EXE;
        fmt.program = BLOCKCFG_FMT_EXE;
        process first = start(dir, {"--fix", "a.src"}, fix);
        process second = start(dir, {"-w", "a.src"}, fmt);
        outcome a = finish(first), b = finish(second);
        std::string now = read_file(dir / "a.src");
        EXPECT_TRUE(now == fix_then_fmt || now == fmt_then_fix)
            << "run " << run_number << ": " << a.status << " " << b.status << "\n"
            << b.messages;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

// The run stopped before each call that changes or replaces the file: a
// reader looking then sees the old text or the new one under every name,
// never zeros at its end. (A shorter text written in place shows the old
// text's last bytes after it until the file is cut, as the man page says.)
TEST_F(rewrite_refusal, a_reader_between_calls_sees_old_or_new_text) {
    const char* calls = "fallocate,pread,pwrite,ftruncate,fsync,close,renameat2,rename";
    for (const rewrite_case& r : rewrites) {
        const std::string& before = *r.before;
        const std::string& after = *r.after;
        std::string cut_late = after + (after.size() < before.size() ? before.substr(after.size()) : "");
        int stops = 0;
        for (int n = 1; n < 200; ++n) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            write_bytes(dir / "a.src", before);
            if (r.linked) fs::create_hard_link(dir / "a.src", dir / "b.src");
            options how;
            how.program = r.program;
            how.environment = {{"LD_PRELOAD", FAULT_SHIM},
                               {"BLOCKCFG_FAULT_CALL", calls},
                               {"BLOCKCFG_FAULT_MODE", "stop"},
                               {"BLOCKCFG_FAULT_N", std::to_string(n)}};
            process running = start(dir, {r.option, "a.src"}, how);
            bool paused = stopped(running);
            if (paused) {
                ++stops;
                std::string seen = read_file(dir / "a.src");
                std::string where = std::string(r.program) + (r.linked ? " linked" : "") + ", before call " +
                                    std::to_string(n) + " of " + calls;
                EXPECT_TRUE(seen == before || seen == after || (r.linked && seen == cut_late)) << where << ": " << seen;
                if (r.linked) {
                    EXPECT_EQ(read_file(dir / "b.src"), seen) << where;
                }
                resume(running);
            }
            outcome got = finish(running);
            EXPECT_EQ(got.status, 0) << got.messages;
            EXPECT_EQ(read_file(dir / "a.src"), after);
            if (!paused) break;
        }
        EXPECT_GT(stops, 2) << r.program;
    }
}

// Another program's change up to the moment the file is replaced stands:
// written in place through the file's name, or its own file renamed over
// it, while the run waits before its last look (in place) or before it
// swaps the new file in (beside it). Status 1, and the file is named.
TEST_F(rewrite_refusal, a_change_until_the_replace_is_kept) {
    const std::string edited = "function f\n{\nsay edited\n}\n";
    for (const rewrite_case& r : rewrites) {
        for (bool by_rename : {false, true}) {
            if (r.linked && by_rename) continue;  // a rename gives the name a file of its own
            fs::remove_all(dir);
            fs::create_directories(dir);
            write_bytes(dir / "a.src", *r.before);
            if (r.linked) fs::create_hard_link(dir / "a.src", dir / "b.src");
            options how;
            how.program = r.program;
            // The last look before the in-place write reads with pread; the
            // one call that swaps in the file written beside is renameat2.
            how.environment = {{"LD_PRELOAD", FAULT_SHIM},
                               {"BLOCKCFG_FAULT_CALL", r.linked ? "pread" : "renameat2"},
                               {"BLOCKCFG_FAULT_MODE", "stop"},
                               {"BLOCKCFG_FAULT_N", "1"}};
            process running = start(dir, {r.option, "a.src"}, how);
            ASSERT_TRUE(stopped(running)) << r.program;
            if (by_rename) {
                write_bytes(dir / "edited.tmp", edited);
                fs::rename(dir / "edited.tmp", dir / "a.src");
            } else {
                write_bytes(dir / "a.src", edited);
            }
            resume(running);
            outcome got = finish(running);
            std::string where = std::string(r.program) + (r.linked ? " linked" : "") + (by_rename ? " by rename" : "");
            EXPECT_EQ(got.status, 1) << where;
            EXPECT_NE(got.messages.find("a.src: it changed since it was read, so it is left as it is"),
                      std::string::npos)
                << where << ": " << got.messages;
            EXPECT_EQ(read_file(dir / "a.src"), edited) << where;
            if (r.linked) {
                EXPECT_EQ(read_file(dir / "b.src"), edited) << where;
            }
            EXPECT_EQ(read_folder(dir).size(), r.linked ? 2u : 1u) << "left beside it, " << where;
        }
    }
}

// A signal that ends the run by default, at any moment of a large rewrite,
// leaves the file whole under every name and nothing beside it; a file size
// limit fails the write with a message.
TEST_F(rewrite_refusal, signals_and_size_limits_leave_the_file_whole) {
    std::string big, formatted;
    for (int i = 0; i < 200000; ++i) {
        big += "function f" + std::to_string(i) + "\n{\nsay hi\n}\n";
        formatted += "function f" + std::to_string(i) + "\n{\n  say hi\n}\n";
    }
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM};
    for (bool linked : {false, true}) {
        for (int run_number = 0; run_number < 12; ++run_number) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            write_bytes(dir / "big.src", big);
            if (linked) fs::create_hard_link(dir / "big.src", dir / "other.src");
            options how;
            how.program = BLOCKCFG_FMT_EXE;
            process running = start(dir, {"-w", "big.src"}, how);
            ::usleep(static_cast<useconds_t>(10000 + run_number * 9000));
            int signal_number = signals[run_number % std::size(signals)];
            ::kill(running.pid, signal_number);
            outcome ended = finish(running);
            folder now = read_folder(dir);
            std::string where = std::string(linked ? "linked, " : "") + "signal " + std::to_string(signal_number);
            EXPECT_EQ(now.size(), linked ? 2u : 1u) << "left beside it, " << where;
            EXPECT_TRUE(now["big.src"] == big || now["big.src"] == formatted) << where;
            if (linked) {
                EXPECT_EQ(now["other.src"], now["big.src"]) << where;
            }
        }
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_bytes(dir / "big.src", big);
    options limited;
    limited.program = BLOCKCFG_FMT_EXE;
    limited.file_size_limit = static_cast<long>(big.size());
    outcome got = run(dir, {"-w", "big.src"}, limited);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.messages, "blockcfg-fmt: cannot write big.src: File too large\n");
    EXPECT_EQ(read_file(dir / "big.src"), big);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A run that writes nothing to standard output does not fail for its being
// closed; one that does says so once.
TEST_F(rewrite_refusal, a_closed_standard_output_matters_only_to_what_writes_there) {
    write_bytes(dir / "a.src", messy);
    options how;
    how.program = BLOCKCFG_FMT_EXE;
    how.closed = {STDOUT_FILENO};
    outcome rewrote = run(dir, {"-w", "a.src"}, how);
    EXPECT_EQ(rewrote.status, 0);
    EXPECT_EQ(rewrote.messages, "");
    EXPECT_EQ(read_file(dir / "a.src"), tidy);
    write_bytes(dir / "a.src", messy);
    outcome printed = run(dir, {"a.src"}, how);
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.messages, "blockcfg-fmt: cannot write standard output: Bad file descriptor\n");
}

// A run of one of the programs on the files of a folder; `prefix` begins
// its messages.
struct program_case {
    const char* program;
    std::vector<std::string> args;
    std::string prefix;
};

// What the language server reads on standard input: an initialize request.
const std::string initialize_session = [] {
    std::string initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";
    return "Content-Length: " + std::to_string(initialize.size()) + "\r\n\r\n" + initialize;
}();

// Every program that writes standard output says so when it cannot, with
// status 1 (the translator writes nothing there).
TEST(standard_output, that_cannot_be_written_is_a_failure_of_every_program) {
    fs::path dir = fs::temp_directory_path() / ("blockcfg-full-" + process_tag());
    std::string messy_big;
    for (int i = 0; i < 5000; ++i) messy_big += "function f" + std::to_string(i) + "\n{\nsay hi\n}\n";
    write_folder(dir, {{"a.src", messy_big}, {"session", initialize_session}});
    const program_case cases[] = {
        {BLOCKCFG_FMT_EXE, {"a.src"}, "blockcfg-fmt: "},
        {BLOCKCFG_CHECK_EXE, {"--format=sarif", "a.src"}, "blockcfg-check: "},
        {BLOCKCFG_CHECK_EXE, {"--version"}, "blockcfg-check: "},
        {BLOCKCFG_LSP_EXE, {}, "blockcfg-lsp: "},
    };
    for (const program_case& c : cases) {
        options how;
        how.program = c.program;
        how.input = dir / "session";
        how.output = "/dev/full";
        outcome got = run(dir, c.args, how);
        EXPECT_EQ(got.status, 1) << c.prefix;
        EXPECT_EQ(got.messages, c.prefix + "cannot write standard output: No space left on device\n") << c.prefix;
    }
    fs::remove_all(dir);
}

// Memory that fails from the program's first allocation on, or from a
// later one: before main the C++ library has then no reserve to throw with.
// Every program says "Out of memory" with status 1, never aborts.
TEST(memory, that_fails_from_any_allocation_on_is_said_by_every_program) {
    fs::path dir = fs::temp_directory_path() / ("blockcfg-no-memory-" + process_tag());
    write_folder(dir, {{"a.src", messy}, {"session", initialize_session}});
    const program_case cases[] = {
        {BLOCKCFG_EXE, {"a.src", "", ""}, ""},
        {BLOCKCFG_CHECK_EXE, {"a.src"}, "blockcfg-check: "},
        {BLOCKCFG_FMT_EXE, {"a.src"}, "blockcfg-fmt: "},
        {BLOCKCFG_LSP_EXE, {}, "blockcfg-lsp: "},
    };
    for (const program_case& c : cases) {
        for (int n : {1, 2, 3, 5, 10, 30, 100}) {
            options how;
            how.program = c.program;
            how.input = dir / "session";
            how.output = dir / "out";
            how.environment = {{"LD_PRELOAD", FAULT_SHIM},
                               {"BLOCKCFG_FAULT_CALL", "malloc"},
                               {"BLOCKCFG_FAULT_MODE", "persist"},
                               {"BLOCKCFG_FAULT_N", std::to_string(n)}};
            outcome got = run(dir, c.args, how);
            std::string where = std::string(c.program) + ", allocations from the " + std::to_string(n) + "th on";
            EXPECT_EQ(got.signal, 0) << where << ": " << got.messages;
            EXPECT_EQ(got.messages.find("terminate"), std::string::npos) << where << ": " << got.messages;
            if (n == 1) {
                EXPECT_EQ(got.status, 1) << where;
                EXPECT_EQ(got.messages, c.prefix + "Out of memory\n") << where;
            }
        }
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

INSTANTIATE_TEST_SUITE_P(calls, rewrite_fault, testing::ValuesIn(fault_cases()),
                         [](const testing::TestParamInfo<fault_case>& param_info) {
                             return case_name(param_info.param);
                         });

}  // namespace
