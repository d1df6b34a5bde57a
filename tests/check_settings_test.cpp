// A project's settings file for the checker: what it may say, where each
// mistake in it is placed, which scripts its paths match, and how it and
// the command line together decide what a check shows and what fails it.
#include <gtest/gtest.h>

#include <filesystem>

#include "check/settings.h"
#include "commands/check_command.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

TEST(check_settings, a_file_says_flags_for_all_and_for_paths) {
    check_settings settings;
    settings_error error;
    ASSERT_TRUE(
        read_settings("# the team's\n[check]\nwarnings = [\"-Werror\", \"-Wno-bare-call\"]\n\n"
                      "[[check.paths]]\nfiles = [\"gen/**\", \"*.gen.src\"]\nwarnings = [\"-Wbare-call\"]\n",
                      settings, error))
        << error.message;
    EXPECT_EQ(settings.flags, (std::vector<std::string>{"error", "no-bare-call"}));
    ASSERT_EQ(settings.paths.size(), 1u);
    EXPECT_EQ(flags_for(settings, "menu.src"), (std::vector<std::string>{"error", "no-bare-call"}));
    EXPECT_EQ(flags_for(settings, "gen/x/menu.src"), (std::vector<std::string>{"error", "no-bare-call", "bare-call"}));
    EXPECT_EQ(flags_for(settings, "a.gen.src"), (std::vector<std::string>{"error", "no-bare-call", "bare-call"}));
    EXPECT_TRUE(read_settings("", settings, error));
}

// Every mistake is one error at its place: nothing is passed over in silence.
TEST(check_settings, a_mistake_is_placed_where_it_stands) {
    struct mistake {
        const char* text;
        std::size_t line, column;
        const char* says;
    };
    const mistake mistakes[] = {
        {"[check\n", 1, 7, "expected ']'"},
        {"[check]\nwarnings = [\"-Wbare-cal\"]\n", 2, 13, "'-Wbare-cal' is no -W flag"},
        {"[check]\nwarnings = [\"no-bare-call\"]\n", 2, 13, "'no-bare-call' is no -W flag"},
        {"[check]\nwarnings = \"-Werror\"\n", 2, 12, "'warnings' must be a list"},
        {"[check]\nwarning = []\n", 2, 1, "unknown setting 'warning'"},
        {"[chekc]\n", 1, 2, "unknown setting 'chekc'"},
        {"check = 1\n", 1, 9, "'check' must be a table"},
        {"[[check.paths]]\nwarnings = []\n", 1, 1, "'files' must be a list"},
        {"[[check.paths]]\nfiles = [1]\n", 2, 10, "'files' must be a list"},
        {"[check]\npaths = 3\n", 2, 9, "'check.paths' must be a list of tables"},
    };
    for (const mistake& m : mistakes) {
        check_settings settings;
        settings_error error;
        EXPECT_FALSE(read_settings(m.text, settings, error)) << m.text;
        EXPECT_EQ(error.line, m.line) << m.text << error.message;
        EXPECT_EQ(error.column, m.column) << m.text << error.message;
        EXPECT_NE(error.message.find(m.says), std::string::npos) << m.text << error.message;
    }
}

TEST(check_settings, patterns_match_as_their_stars_say) {
    struct match {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const match matches[] = {
        {"gen/**", "gen/a.src", true},
        {"gen/**", "gen/x/y/a.src", true},
        {"gen/**", "gen", false},
        {"gen/**", "other/gen/a.src", false},
        {"*.src", "a.src", true},
        {"*.src", "x/a.src", false},
        {"**/old_*.src", "old_a.src", true},
        {"**/old_*.src", "x/y/old_a.src", true},
        {"**/old_*.src", "x/new.src", false},
        {"a?.src", "ab.src", true},
        {"a?.src", "a/.src", false},
        {"x/*/z.src", "x/y/z.src", true},
        {"x/*/z.src", "x/y/w/z.src", false},
    };
    for (const match& m : matches) EXPECT_EQ(path_matches(m.pattern, m.path), m.matches) << m.pattern << " " << m.path;
}

struct folder {
    fs::path path = fs::temp_directory_path() / ("blockcfg-settings-" + process_tag());
    folder() { fs::create_directories(path / "gen"); }
    ~folder() { fs::remove_all(path); }
};

captured check_in(const fs::path& where, const std::vector<std::string>& args) {
    fs::path before = fs::current_path();
    fs::current_path(where);
    captured got = capture([&](std::FILE* out, std::FILE* err) {
        return run_blockcfg_check(args, {out, err, false, false});
    });
    fs::current_path(before);
    return got;
}

// A warning of each of two kinds; the file above the scripts makes one an
// error and turns the other off where the scripts are generated.
const std::string two_warnings = "function f\n{\n  say \xe2\x80\x9chi\xe2\x80\x9d\n  g\n}\nfunction g\n{\n}\n";

TEST(check_settings, the_nearest_file_counts_and_the_command_line_wins) {
    folder project;
    write_bytes(project.path / ".blockcfg.toml",
                "[check]\nwarnings = [\"-Werror=typographic-quote\"]\n\n"
                "[[check.paths]]\nfiles = [\"gen/**\"]\nwarnings = [\"-Wno-bare-call\", \"-Wno-typographic-quote\"]\n");
    write_bytes(project.path / "a.src", two_warnings);
    write_bytes(project.path / "gen" / "b.src", two_warnings);
    captured top = check_in(project.path, {"a.src"});
    EXPECT_EQ(top.status, 1) << top.err;
    EXPECT_NE(top.err.find("[-Wtypographic-quote]"), std::string::npos);
    EXPECT_NE(top.err.find("[-Wbare-call]"), std::string::npos);
    // From inside gen/, the file above is found all the same.
    captured generated = check_in(project.path / "gen", {"b.src"});
    EXPECT_EQ(generated.status, 0) << generated.err;
    EXPECT_EQ(generated.err, "");
    // The command line comes last; --no-config reads no file.
    EXPECT_EQ(check_in(project.path, {"-Wno-error=typographic-quote", "a.src"}).status, 0);
    EXPECT_NE(check_in(project.path / "gen", {"-Wbare-call", "b.src"}).err.find("[-Wbare-call]"), std::string::npos);
    captured plain = check_in(project.path, {"--no-config", "gen/b.src"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.err.find("[-Wtypographic-quote]"), std::string::npos);
    // A nearer file is the one that counts.
    write_bytes(project.path / "gen" / ".blockcfg.toml", "[check]\nwarnings = [\"-Werror\"]\n");
    EXPECT_EQ(check_in(project.path, {"gen/b.src"}).status, 1);
}

// A file the checker cannot take stops the run before any script is
// checked or fixed: one located error, status 2, the scripts as they were.
TEST(check_settings, a_malformed_file_stops_the_run_and_says_where) {
    folder project;
    write_bytes(project.path / ".blockcfg.toml", "[check]\nwarnings = [\"-Wbare-cal\"]\n");
    const std::string unfixed = "function f\n{\n  sp_sc_flow_if(a)\n  {\n  }\n}\n";
    write_bytes(project.path / "a.src", unfixed);
    for (std::vector<std::string> args : {std::vector<std::string>{"a.src", "a.src"}, {"--fix", "a.src"}}) {
        captured got = check_in(project.path, args);
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.err, (project.path / ".blockcfg.toml").generic_string() +
                               ":2:13: error: '-Wbare-cal' is no -W flag that names a warning (blockcfg-check "
                               "--help lists them)\n");
    }
    EXPECT_EQ(read_file(project.path / "a.src"), unfixed);
    EXPECT_EQ(check_in(project.path, {"--no-config", "--fix", "a.src"}).status, 0);
}

}  // namespace
