// The formatter: golden before/after pairs in tests/fmt/ (NAME.src and
// NAME.formatted), the command's options, and the guarantee as a property
// over random sources: a formatted source translates to the same files and
// messages, and formatting twice changes nothing more.
//
// BLOCKCFG_UPDATE_GOLDEN=1 rewrites the .formatted files; read the difference
// before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#endif
#endif

#include "commands/fmt_command.h"
#include "translate/translate_source.h"
#include "format/formatter.h"
#include "platform/platform.h"
#include "tests/child_run.h"
#include "tests/format_guarantee.h"
#include "tests/random_sources.h"
#include "tests/test_files.h"
#include "version.h"

namespace fs = std::filesystem;

namespace {

// Runs the command inside this process, with a scratch stream as its standard input and its two
// outputs captured apart. The rewind is needed because writing leaves the position at the end,
// where the command would find no input.
captured run_fmt(const std::vector<std::string>& args, const std::string& input = "") {
    std::FILE* in = scratch_file();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    captured result = capture([&](std::FILE* out, std::FILE* err) { return run_blockcfg_fmt(args, {in, out, err}); });
    std::fclose(in);
    return result;
}

// The parameter is the base name of a pair of files, without its extension.
class fmt_case : public testing::TestWithParam<std::string> {};

TEST_P(fmt_case, formats_as_shown) {
    fs::path dir = FMT_CASES;
    std::string source = read_file(dir / (GetParam() + ".src"));
    format_result formatted = format_source(source, 2);
    // Stops here when the source does not format, so a failed run never writes to the golden file
    // below.
    ASSERT_FALSE(formatted.failure) << message_of(*formatted.failure);
    fs::path expected_path = dir / (GetParam() + ".formatted");
    // Being set is what counts, so a value of 0 also rewrites. The file is written before it is
    // read back, so the comparison below then passes whatever the text is, and only the check for
    // a second formatting can still fail.
    if (std::getenv("BLOCKCFG_UPDATE_GOLDEN")) write_bytes(expected_path, formatted.text);
    EXPECT_EQ(formatted.text, read_file(expected_path));
    EXPECT_EQ(format_source(formatted.text, 2).text, formatted.text);
}

// File names become test names unchanged, and GoogleTest takes only letters, digits and
// underscores there, so a new case has to be named within those.
INSTANTIATE_TEST_SUITE_P(cases, fmt_case, testing::ValuesIn(case_names(FMT_CASES, ".src")),
                         [](const testing::TestParamInfo<std::string>& param_info) { return param_info.param; });

// Gives each test an empty folder of its own. The name joins the process tag and the test's name,
// so tests of one process do not share a folder.
class fmt_command : public testing::Test {
protected:
    // This runs while the fixture is being constructed, when GoogleTest has already set the
    // current test, so the test info is not null.
    fs::path dir = fs::temp_directory_path() / ("blockcfg-fmt-" + process_tag() + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // A failed test keeps its folder, so one of the same name may still be there. Leftover
        // files would upset the tests that count the entries.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // After a failure the files stay as the command left them.
        if (!HasFailure()) fs::remove_all(dir);
    }
};

// The pair differs in the indent of one line only, at the width of 2 used when no --indent is
// given. The diff test relies on this for its single changed line.
const std::string messy = "function f\n{\nsay hi\n}\n";
const std::string tidy = "function f\n{\n  say hi\n}\n";

TEST_F(fmt_command, prints_standard_input_formatted) {
    captured got = run_fmt({}, messy);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, tidy);
    EXPECT_EQ(run_fmt({"--indent", "4"}, messy).out, "function f\n{\n    say hi\n}\n");
}

TEST_F(fmt_command, rewrites_in_place_only_what_changes_and_keeps_the_mode) {
    write_bytes(dir / "a.src", messy);
    write_bytes(dir / "b.src", tidy);
#ifndef _WIN32
    ::chmod((dir / "a.src").c_str(), 0640);
#endif
    // Rewriting b.src with equal bytes would not show in its content, so its modification time is
    // compared instead.
    auto b_time = fs::last_write_time(dir / "b.src");
    captured got = run_fmt({"-w", (dir / "a.src").string(), (dir / "b.src").string()});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(read_file(dir / "a.src"), tidy);
#ifndef _WIN32
    // These three bits are 0640. A new file made with mode 0666 under the common umask 022 would
    // show 0644, so the mode must have been carried over from the old file.
    EXPECT_EQ(fs::status(dir / "a.src").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(fs::last_write_time(dir / "b.src"), b_time);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(fmt_command, check_lists_what_would_change_and_changes_nothing) {
    write_bytes(dir / "a.src", messy);
    write_bytes(dir / "b.src", tidy);
    captured got = run_fmt({"--check", (dir / "a.src").string(), (dir / "b.src").string()});
    // The status is 1 as soon as one file would change. The last line of the test runs the tidy
    // file alone and gets 0.
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, (dir / "a.src").string() + "\n");
    EXPECT_EQ(read_file(dir / "a.src"), messy);
    EXPECT_EQ(run_fmt({"--check", (dir / "b.src").string()}).status, 0);
}

TEST_F(fmt_command, diff_is_unified) {
    write_bytes(dir / "a.src", messy);
    captured got = run_fmt({"--diff", (dir / "a.src").string()});
    std::string name = (dir / "a.src").string();
    // Both headers name the same path, since there is no second file. The hunk covers four lines
    // on each side: three of context, which start with a space, and the one that is re-indented.
    EXPECT_EQ(got.out,
              "--- " + name + "\n+++ " + name + "\n@@ -1,4 +1,4 @@\n function f\n {\n-say hi\n+  say hi\n }\n");
}

TEST_F(fmt_command, a_source_that_does_not_translate_is_left_as_it_is) {
    std::string broken = "function f\n{\nsp_sc_flow_if a\nsay hi\n}\n";
    write_bytes(dir / "a.src", broken);
    captured got = run_fmt({"-w", (dir / "a.src").string()});
    EXPECT_EQ(got.status, 1);
    // Only the start is compared, so the command may print more after the message.
    EXPECT_TRUE(got.err.starts_with((dir / "a.src").string() + ":4:1: error: Expected '{', found 'say hi'\n"))
        << got.err;
    EXPECT_EQ(read_file(dir / "a.src"), broken);
}

// The failure carries the line it stopped at; the command shows it from a
// second walk of the same source, whose zero bytes must cut their lines as
// on the first.
TEST(fmt_failure, reports_the_translators_error_where_zero_bytes_cut_lines) {
    using namespace std::string_literals;
    std::string source = "function f\n{\n}\0x\n}\0y\nbad\n"s;
    format_result formatted = format_source(source, 2);
    ASSERT_TRUE(formatted.failure);
    EXPECT_EQ(message_of(*formatted.failure), "Unknown line: '}'\n");
    // The failure holds a byte offset into the uncut source: 11 for the first line, 2 for the
    // second and 4 for the third, zero byte included, make 17. A count over the cut lines would
    // come out smaller.
    EXPECT_EQ(formatted.failure->at, source.find("}\0y"s));
    captured got = run_fmt({}, source);
    EXPECT_EQ(got.status, 1);
    EXPECT_NE(got.err.find("<stdin>:4:1: error: Unknown line: '}'\n"), std::string::npos) << got.err;
}

// The warning that explains an error comes with it: a detached "else"
// makes its block's "}" close the function early.
TEST(fmt_failure, shows_the_warnings_that_explain_the_error) {
    captured got = run_fmt({}, "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n\n  else\n  {\n  }\n}\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_TRUE(got.err.starts_with("<stdin>:7:3: warning: this 'else' is cut off")) << got.err;
    EXPECT_NE(got.err.find("<stdin>:10:1: error: Unknown line: '}'\n"), std::string::npos) << got.err;
}

TEST(fmt_property, formatting_never_changes_what_a_source_translates_to) {
    unsigned seed = test_seed(20261222);
    // A value that does not start with a number makes std::stoi throw, which fails the test.
    int cases = std::getenv("BLOCKCFG_CASES") ? std::stoi(std::getenv("BLOCKCFG_CASES")) : 1000;
    fs::path work = fs::temp_directory_path() / ("blockcfg-fmt-property-" + process_tag());
    int formatted_cases = 0;
    for (int i = 0; i < cases; ++i) {
        // Each case has its own generator, seeded with seed + i, so a source can be made again
        // from the printed number without running the cases before it. The width below comes from
        // i, not from the seed.
        std::mt19937 random(seed + static_cast<unsigned>(i));
        std::string source = random_source(random, true);
        // The guarantee covers only sources that translate, so the others are skipped and not
        // counted.
        if (format_source(source, 2).failure) continue;
        ++formatted_cases;
        // The widths go round from 1 to 4: case 0 uses 1, case 3 uses 4 and case 4 uses 1 again.
        // The first broken case ends the test.
        ASSERT_EQ(format_guarantee_broken(source, 1 + i % 4, work), "")
            << "seed " << seed + static_cast<unsigned>(i) << ", source:\n"
            << source;
    }
    // With the default 1000 cases, more than 100 must have been formatted. Otherwise a generator
    // that made mostly broken sources would let the test pass while checking little.
    EXPECT_GT(formatted_cases, cases / 10);  // enough of them translate to say something
    fs::remove_all(work);
}

}  // namespace

#ifndef _WIN32
TEST_F(fmt_command, what_cannot_be_read_is_named_with_its_reason_and_the_rest_formatted) {
    write_bytes(dir / "a.src", messy);
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: reading it would wait for ever
    // The good file comes last, so it is formatted only if none of the three failures before it
    // ends the run.
    captured got = run_fmt({"-w", (dir / "missing.src").string(), (dir / "folder").string(), (dir / "fifo").string(),
                            (dir / "a.src").string()});
    EXPECT_EQ(got.status, 1);
    // The messages follow the order of the arguments, each with its own reason.
    EXPECT_EQ(got.err, "blockcfg-fmt: cannot read " + (dir / "missing.src").string() + ": No such file or directory\n" +
                           "blockcfg-fmt: cannot read " + (dir / "folder").string() + ": is a folder\n" +
                           "blockcfg-fmt: cannot read " + (dir / "fifo").string() + ": not a regular file\n");
    EXPECT_EQ(read_file(dir / "a.src"), tidy);
}
#endif

// A file made read-only is not rewritten, though its folder would let a
// new file be renamed over it; a file with several names is rewritten
// whole under every name.
TEST_F(fmt_command, a_read_only_file_is_refused_and_linked_names_see_the_new_text) {
    write_bytes(dir / "a.src", messy);
    // All three write bits go. For root an open for writing succeeds whatever the mode, so the
    // refusal expected here has to come from looking at the bits, not from a failed open.
    fs::permissions(dir / "a.src", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    captured got = run_fmt({"-w", (dir / "a.src").string()});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "blockcfg-fmt: cannot write " + (dir / "a.src").string() + ": it is read-only\n");
    EXPECT_EQ(read_file(dir / "a.src"), messy);
    // Windows can refuse to delete a read-only file, and TearDown has to remove this one.
    fs::permissions(dir / "a.src", fs::perms::owner_write, fs::perm_options::add);

    // Unlike the test above, this one is built on Windows too, so folders are covered there as
    // well.
    fs::create_directories(dir / "folder");
    EXPECT_EQ(run_fmt({"-w", (dir / "folder").string()}).err,
              "blockcfg-fmt: cannot read " + (dir / "folder").string() + ": is a folder\n");

    write_bytes(dir / "b.src", messy);
    // Both names share one file. Renaming a new file over b.src would leave c.src with the old
    // text, so the new text has to go into the existing file.
    fs::create_hard_link(dir / "b.src", dir / "c.src");
    EXPECT_EQ(run_fmt({"-w", (dir / "b.src").string()}).status, 0);
    EXPECT_EQ(read_file(dir / "b.src"), tidy);
    EXPECT_EQ(read_file(dir / "c.src"), tidy);
}

#ifndef _WIN32
// -w keeps what belongs to the file: its other names, owner and group,
// extended attributes and mode.
TEST_F(fmt_command, rewriting_keeps_links_owner_and_attributes) {
    write_bytes(dir / "a.src", messy);
    fs::create_hard_link(dir / "a.src", dir / "linked.src");
    EXPECT_EQ(run_fmt({"-w", (dir / "a.src").string()}).status, 0);
    EXPECT_EQ(read_file(dir / "linked.src"), tidy);
    // The two names are all the folder holds, so no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

    write_bytes(dir / "b.src", messy);
    // Only root may give a file to another owner, so other users skip this part. The two numbers
    // need no account behind them.
    bool root = ::geteuid() == 0;
    if (root) {
        EXPECT_EQ(::chown((dir / "b.src").c_str(), 1234, 5678), 0);
    }
    // Some file systems refuse user attributes. The attribute is then not checked, and the rest of
    // the test still runs.
    bool attributes = ::setxattr((dir / "b.src").c_str(), "user.blockcfg", "kept", 4, 0) == 0;
    EXPECT_EQ(run_fmt({"-w", (dir / "b.src").string()}).status, 0);
    EXPECT_EQ(read_file(dir / "b.src"), tidy);
    struct stat status {};
    ASSERT_EQ(::stat((dir / "b.src").c_str(), &status), 0);
    if (root) {
        EXPECT_EQ(std::make_pair(status.st_uid, status.st_gid), std::make_pair(1234u, 5678u));
    }
    // The attribute is stored as four bytes without a terminator, so the zeros in this buffer are
    // what end the string.
    char value[8] = {};
    if (attributes) {
        EXPECT_EQ(::getxattr((dir / "b.src").c_str(), "user.blockcfg", value, sizeof value), 4);
        EXPECT_EQ(std::string(value), "kept");
    }
}

// A save that comes between reading and renaming is not overwritten.
TEST_F(fmt_command, a_file_changed_since_it_was_read_is_left_as_it_is) {
    write_bytes(dir / "a.src", messy);
    std::string bytes, reason;
    platform::file_stamp stamp;
    // The bytes and the stamp describe the file as it was read. Both go to replace_file, which
    // needs them to notice a later change.
    ASSERT_TRUE(platform::read_whole_file((dir / "a.src").string(), bytes, stamp, reason));
    // The added line changes the size as well as the content.
    write_bytes(dir / "a.src", messy + "// saved meanwhile\n");
    // The new text comes before the old bytes in the arguments, and both are strings, so a swap
    // would compile.
    EXPECT_FALSE(platform::replace_file((dir / "a.src").string(), tidy, bytes, stamp, reason));
    EXPECT_EQ(reason, "it changed since it was read, so it is left as it is");
    EXPECT_EQ(read_file(dir / "a.src"), messy + "// saved meanwhile\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The file written beside the target has a name that fits where the
// target's does, and a signal while it exists removes it.
TEST_F(fmt_command, no_temporary_file_outlives_a_signal_or_a_long_name) {
    // The name has 244 bytes, and common file systems allow 255. A temporary name made by adding
    // more than 11 bytes to it could not be created.
    std::string long_name = std::string(240, 'n') + ".src";
    write_bytes(dir / long_name, messy);
    EXPECT_EQ(run_fmt({"-w", (dir / long_name).string()}).status, 0);
    EXPECT_EQ(read_file(dir / long_name), tidy);
    fs::remove(dir / long_name);

    std::string big;
    // Some 28 bytes for each function make about 11 MB, enough work for a signal to arrive while
    // the command is busy.
    for (int i = 0; i < 400000; ++i) big += "function f" + std::to_string(i) + "\n{\nsay hi\n}\n";
    fs::path work = dir / "work";
    fs::create_directories(work);
    // The delay grows from 20 ms to 155 ms in steps of 15 ms, so the signals fall at different
    // stages. Even runs send SIGTERM and odd ones SIGINT.
    for (int run = 0; run < 10; ++run) {
        // Written anew each time, since the run before may have finished and left the file
        // formatted.
        write_bytes(work / "big.src", big);
        child_run::options how;
        // The built program is started as a separate process, because the signal would otherwise
        // hit the test itself.
        how.program = BLOCKCFG_FMT_EXE;
        child_run::process running = child_run::start(work, {"-w", "big.src"}, how);
        ::usleep(static_cast<useconds_t>(20000 + run * 15000));
        ::kill(running.pid, run % 2 ? SIGINT : SIGTERM);
        child_run::outcome ended = child_run::finish(running);
        for (const auto& entry : fs::directory_iterator(work))
            EXPECT_EQ(entry.path().filename(), "big.src") << "left behind after " << ended.signal;
        std::string now = read_file(work / "big.src");
        // The signal may come before or after the replacement, so the old bytes and the new text
        // are both right, but nothing between them, such as an empty file.
        EXPECT_TRUE(now == big || now.starts_with("function f0\n{\n  say hi\n}\n")) << "run " << run;
    }
}
#endif

namespace {

// The width of each file, from the .editorconfig files above it: sections
// by their patterns, nearer files over farther ones, root = true ending the
// search, later sections over earlier ones, and --indent where none says
// (or what it says is no width: 99).
TEST(fmt_editorconfig, indent_size_decides_the_width) {
    namespace fs = std::filesystem;
    fs::path top = fs::temp_directory_path() / ("blockcfg-editorconfig-" + process_tag());
    fs::create_directories(top / "a" / "b");
    fs::create_directories(top / "c");
    // The root line keeps settings above this folder out of the test. t.src matches the first two
    // sections and takes 4 from the later one, while t.cfg matches only the first and gets 3. In
    // c, the size "tab" hands over to tab_width, which gives 1.
    write_bytes(top / ".editorconfig",
                "root = true\n[*]\nindent_size = 3\n[*.{src,txt}]\nindent_size = 4\n[c/**]\nindent_size = "
                "tab\ntab_width = 1\n");
    write_bytes(top / "a" / ".editorconfig",
                "[b/*.src]\nindent_size = 6\n[x?.src]\nindent_size = 5\n[[yz].src]\nindent_size = 7\n");
    // This nearest file wins for n.src, but 99 is no width. The result is the 2 from --indent, not
    // the 6 that the folder above would give.
    write_bytes(top / "a" / "b" / ".editorconfig", "[n.src]\nindent_size = 99\n");
    // Each expected width occurs once, so a wrong result also tells which section was applied.
    struct width_case {
        fs::path file;
        int width;
    } cases[] = {
        {top / "t.src", 4},        {top / "t.cfg", 3},       {top / "a" / "b" / "t.src", 6},
        {top / "a" / "x1.src", 5}, {top / "a" / "y.src", 7}, {top / "a" / "b" / "n.src", 2},
        {top / "c" / "t.src", 1},
    };
    for (const width_case& c : cases) {
        write_bytes(c.file, "function f\n{\nsay\n}\n");
        captured got = run_fmt({"--indent", "2", c.file.string()});
        EXPECT_EQ(got.out, "function f\n{\n" + std::string(static_cast<std::size_t>(c.width), ' ') + "say\n}\n")
            << c.file;
    }
    fs::remove_all(top);
}

}  // namespace
