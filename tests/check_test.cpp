// The checker in-process: what the table of cases (check_cases_test.cpp)
// cannot hold, the fixes, and its precision on correct scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "check/checker.h"
#include "check/report.h"
#include "platform/platform.h"
#include "commands/check_command.h"
#include "check/fix_engine.h"
#include "syntax/source_lines.h"
#include "syntax/source.h"
#include "check/name_index.h"
#include "check/spelling.h"
#include "tests/fix_cases.h"
#include "tests/fix_guarantee.h"
#include "tests/random_sources.h"
#include "tests/test_files.h"
#include "tests/mistake_guarantee.h"
#include "version.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

captured run_check(const std::vector<std::string>& args) {
    return capture([&](std::FILE* out, std::FILE* err) { return run_blockcfg_check(args, {out, err, false, false}); });
}

// The names of the diagnostics a source gives that `counts`, in order,
// separated by spaces.
std::string names_found(std::string_view source, bool (*counts)(const diagnostic&) = nullptr) {
    std::string found;
    for (const diagnostic& d : check_source(source_from_text(source)).diagnostics)
        if (!counts || counts(d)) found += std::string(found.empty() ? "" : " ") + std::string(name_of(d));
    return found;
}

std::string case_path(const char* name) { return (fs::path(CHECK_CASES) / name).string(); }

TEST(check_command, warnings_can_be_turned_off_or_made_to_fail) {
    std::string source = case_path("stray_brace.src");
    EXPECT_EQ(run_check({source}).status, 0);
    EXPECT_EQ(run_check({"-Werror", source}).status, 1);
    captured off = run_check({"-Wno-stray-brace", "-Werror", source});
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.err, "");
    EXPECT_NE(run_check({"-Wno-stray-brace", "-Wstray-brace", source}).err, "");
    // As compilers take them: -Werror=NAME fails on that warning alone (and
    // turns it on), -Wno-error=NAME exempts it from -Werror.
    const std::pair<std::vector<std::string>, int> statuses[] = {
        {{"-Werror=stray-brace"}, 1},
        {{"-Werror=tab-indent"}, 0},
        {{"-Wno-stray-brace", "-Werror=stray-brace"}, 1},
        {{"-Werror", "-Wno-error=stray-brace"}, 0},
        {{"-Werror=stray-brace", "-Wno-error=stray-brace"}, 0},
        {{"-Werror=no-such-warning"}, 2},
    };
    for (auto [args, status] : statuses) {
        args.push_back(source);
        EXPECT_EQ(run_check(args).status, status) << args[0];
    }
}

// With why, where the system says: a folder, a file that is not there, a
// name too long for the system.
TEST(check_command, an_unreadable_source_is_an_error_naming_it) {
    const std::string missing = std::string(CHECK_CASES) + "/no such script.src";
    const std::string long_name = std::string(CHECK_CASES) + "/" + std::string(300, 'n') + ".src";
    const std::pair<std::string, std::string> cases[] = {
        {CHECK_CASES, "it is a folder"}, {missing, "No such file or directory"}, {long_name, "File name too long"}};
    for (const auto& [path, why] : cases) {
        captured got = run_check({path});
        EXPECT_EQ(got.status, 1);
        std::string heading = path + ": error: File read error: " + path + "\n";
        ASSERT_TRUE(got.err.starts_with(heading)) << got.err;
#ifndef _WIN32
        EXPECT_EQ(got.err, heading + path + ": note: " + why + "\n1 error\n");
#endif
    }
}

TEST(check_command, nesting_too_deep_is_reported_at_the_refused_line) {
    std::string source = "function f\n{\n";
    for (int i = 0; i <= 1000; ++i) source += "sp_sc_flow_while c\n{\n";
    check_result result = check_source(source_from_text(source));
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].message, "Nesting too deep: 'sp_sc_flow_while c'");
    EXPECT_EQ(line_at(index_lines(result.data), result.diagnostics[0].where.from), 3u + 2 * 1000);
}

TEST(check_command, json_holds_every_field) {
    captured got = run_check({"--format=json", case_path("detached_else_by_comment.src")});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "");
    nlohmann::json all = nlohmann::json::parse(got.out);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["file"], case_path("detached_else_by_comment.src"));
    EXPECT_EQ(all[0]["line"], 8);
    EXPECT_EQ(all[0]["column"], 3);
    EXPECT_EQ(all[0]["end_column"], 7);
    EXPECT_EQ(all[0]["severity"], "warning");
    EXPECT_EQ(all[0]["name"], "detached-else");
    EXPECT_EQ(all[0]["notes"][0]["line"], 7);
    EXPECT_EQ(all[1]["severity"], "error");
    EXPECT_EQ(all[1]["message"], "Unknown line: '}'");
}

// A file name that is no UTF-8 shows with U+FFFD in a JSON string; its
// bytes are there too, so that it leads back to the file. A UTF-8 name is
// only a string.
TEST(check_command, json_keeps_the_bytes_of_a_name_that_is_no_utf8) {
    const std::string source = "function f\n{\n  sp_sc_flow_if(a)\n  {\n  }\n}\n";
    std::vector<checked_file> files;
    for (std::string name : {"bad\xff.src", "m\xc3\xa9nu.src", "cut\xc3.src", "long\xc0\xaf.src"})
        files.push_back({name, check_source(source_from_text(source))});
    std::FILE* out = scratch_file();
    report_json(out, files);
    nlohmann::json all = nlohmann::json::parse(read_written(out));
    std::fclose(out);
    std::map<std::string, std::string> named;
    for (const nlohmann::json& d : all) {
        std::string bytes;
        for (int b : d.value("file_bytes", nlohmann::json::array())) bytes += static_cast<char>(b);
        named[d["file"].get<std::string>()] = bytes;
    }
    EXPECT_EQ(named["bad\xef\xbf\xbd.src"], "bad\xff.src");
    EXPECT_EQ(named["cut\xef\xbf\xbd.src"], "cut\xc3.src");
    EXPECT_EQ(named.count("m\xc3\xa9nu.src"), 1u);
    EXPECT_EQ(named["m\xc3\xa9nu.src"], "");
    bool overlong_kept = false;
    for (const auto& [shown, bytes] : named) overlong_kept = overlong_kept || bytes == "long\xc0\xaf.src";
    EXPECT_TRUE(overlong_kept);
}

// The forms CI systems read, written of a report and read back.
std::string written_by(void (*report)(std::FILE*, const std::vector<checked_file>&),
                       const std::vector<checked_file>& files) {
    std::FILE* out = scratch_file();
    report(out, files);
    std::string text = read_written(out);
    std::fclose(out);
    return text;
}

checked_file checked(const std::string& name, const std::string& source) {
    return {name, check_source(source_from_text(source), static_cast<std::size_t>(-1), name)};
}

// A script with a warning, and an error whose notes quote a line with
// what each form must escape.
const std::string ci_source = "function f\n{\n  sp_sc_flow_if(a)\n  {\n  }\n  say 100%, a: \"q\" <&>\n}\n";

// GitHub reads one workflow command a line; its properties escape '%', CR,
// LF, ':' and ',', its message the first three. Read back, each is the
// report's own text; the path is relative to the working directory.
TEST(check_ci_reports, github_workflow_commands_read_back_as_the_report) {
    std::string here = platform::current_directory();
    std::vector<checked_file> files = {checked(here + "/sub/a,b:c.src", ci_source)};
    std::string text = written_by(report_github, files);
    auto unescape = [](std::string_view escaped) {
        std::string plain;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '%' && i + 2 < escaped.size()) {
                plain += static_cast<char>(std::stoi(std::string(escaped.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                plain += escaped[i];
            }
        }
        return plain;
    };
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), files[0].result.diagnostics.size());
    EXPECT_EQ(lines[0],
              "::warning file=sub/a%2Cb%3Ac.src,line=3,col=3,endColumn=16,title=blockcfg-check -Wkeyword-space::" +
                  files[0].result.diagnostics[0].message);
    const std::string& error = lines[1];
    ASSERT_TRUE(error.starts_with("::error file=sub/a%2Cb%3Ac.src,line=6,")) << error;
    std::string message = error.substr(error.find("::", 2) + 2);
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
    const diagnostic& d = files[0].result.diagnostics[1];
    std::string plain = unescape(message);
    EXPECT_TRUE(plain.starts_with(d.message + "\nsub/a,b:c.src:6:3: note: " + d.notes[0].message)) << plain;
}

// GitLab's Code Quality report: the fields it requires, its severities, a
// path relative to the working directory, and fingerprints that tell two
// like findings apart and stay while lines are added above.
TEST(check_ci_reports, gitlab_fingerprints_stay_while_lines_move) {
    std::string twice = "function f\n{\n  say \u201chi\u201d\n  say \u201chi\u201d\n}\n";
    std::string moved = "// a comment above\n\n" + twice;
    auto report_of = [&](const std::string& source) {
        return nlohmann::json::parse(
            written_by(report_gitlab, {checked(platform::current_directory() + "/a.src", source)}));
    };
    nlohmann::json before = report_of(twice), after = report_of(moved);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(before[i]["check_name"], "typographic-quote");
        EXPECT_EQ(before[i]["severity"], "major");
        EXPECT_EQ(before[i]["location"]["path"], "a.src");
        EXPECT_EQ(after[i]["location"]["lines"]["begin"], before[i]["location"]["lines"]["begin"].get<int>() + 2);
        EXPECT_EQ(after[i]["fingerprint"], before[i]["fingerprint"]);
    }
    EXPECT_NE(before[0]["fingerprint"], before[1]["fingerprint"]);
    nlohmann::json errors = report_of("say hi\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["severity"], "critical");
    EXPECT_EQ(written_by(report_gitlab, {checked("clean.src", "function f\n{\n}\n")}), "[]\n");
}

// Checkstyle's XML: every file checked, a clean one too; attributes escaped,
// bytes that are no UTF-8 and control characters XML cannot hold replaced.
TEST(check_ci_reports, checkstyle_lists_every_file_with_its_errors_escaped) {
    std::string text =
        written_by(report_checkstyle, {checked("a&b.src", ci_source), checked("clean.src", "function f\n{\n}\n"),
                                       checked("bad.src", "say \xff\x01\n")});
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"4.3\">\n"));
    EXPECT_NE(text.find("  <file name=\"a&amp;b.src\">\n    <error line=\"3\" column=\"3\" severity=\"warning\" "
                        "message=\"&apos;sp_sc_flow_if&apos; needs a space after it"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("source=\"blockcfg-check.keyword-space\"/>"), std::string::npos);
    EXPECT_NE(text.find("  <file name=\"clean.src\">\n  </file>\n"), std::string::npos);
    EXPECT_NE(text.find("&lt;&amp;&gt;"), std::string::npos);
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    EXPECT_EQ(text.find('\xff'), std::string::npos);
    EXPECT_TRUE(text.ends_with("</checkstyle>\n"));
}

// Each rule of a SARIF log links to its anchor in the reference, where
// there is one.
std::string sarif_of(const std::vector<checked_file>& files, const std::string& reference = {}) {
    std::FILE* out = scratch_file();
    report_sarif(out, files, "1", reference);
    std::string text = read_written(out);
    std::fclose(out);
    return text;
}

TEST(check_sarif, rules_link_to_the_reference) {
    std::vector<checked_file> files;
    nlohmann::json linked = nlohmann::json::parse(sarif_of(files, "file:///usr/share/doc/blockcfg/diagnostics.html"));
    const nlohmann::json& rules = linked["runs"][0]["tool"]["driver"]["rules"];
    ASSERT_FALSE(rules.empty());
    for (const nlohmann::json& rule : rules)
        EXPECT_EQ(rule["helpUri"], "file:///usr/share/doc/blockcfg/diagnostics.html#" + rule["id"].get<std::string>());
    nlohmann::json plain = nlohmann::json::parse(sarif_of(files));
    EXPECT_FALSE(plain["runs"][0]["tool"]["driver"]["rules"][0].contains("helpUri"));
}

// SARIF counts columns in code points; the GNU prefix counts bytes.
TEST(check_command, sarif_columns_count_code_points) {
    captured got = run_check({"--format=sarif", case_path("caret_after_tab_and_utf8.src")});
    nlohmann::json log = nlohmann::json::parse(got.out);
    EXPECT_EQ(log["version"], "2.1.0");
    const nlohmann::json& result = log["runs"][0]["results"][0];
    EXPECT_EQ(result["ruleId"], "function-name");
    const nlohmann::json& region = result["locations"][0]["physicalLocation"]["region"];
    EXPECT_EQ(region["startColumn"], 10);
    EXPECT_EQ(region["endColumn"], 19);  // g r u-umlaut sharp-s tab d i c h
}

}  // namespace

namespace {

// Scripts checked together: a function of one named like a nested block of
// the other, the same function in both, two that write one file, and a
// line that names the other's function alone.
TEST(check_command, scripts_checked_together_are_checked_against_each_other) {
    fs::path dir = fs::path(CHECK_CASES) / "together";
    captured got = run_check({"--color=never", (dir / "demo.src").string(), (dir / "demo_a.src").string()});
    std::string shown = got.err;
    std::string folder = (dir / "").string();
    for (std::size_t at; (at = shown.find(folder)) != std::string::npos;) shown.erase(at, folder.size());
    if (std::getenv("BLOCKCFG_UPDATE_GOLDEN")) write_bytes(dir / "together.expected", shown);
    EXPECT_EQ(shown, read_file(dir / "together.expected"));
    EXPECT_EQ(got.status, 0);
    // Each alone is clean of them.
    EXPECT_EQ(run_check({(dir / "demo.src").string()}).err, "");
    // A file is one script however it is named: twice is once.
    for (const std::string& again : {(dir / "demo.src").string(), (dir / "." / "demo.src").string()}) {
        captured twice = run_check({"-Werror", (dir / "demo.src").string(), again});
        EXPECT_EQ(twice.err, "") << again;
        EXPECT_EQ(twice.status, 0) << again;
    }
}

// Each fix on its own, as --fix applies it: a suggested one only when
// asked for, and counted then.
TEST(check_fix, every_fix_repairs_its_warning) {
    for (const fix_case& c : fix_cases) {
        bool certain = c.kind == applicability::certain;
        fixed_source by_default = fix_source(c.source);
        EXPECT_EQ(by_default.text, certain ? c.fixed : c.source) << c.name;
        fixed_source asked = fix_source(c.source, {}, {}, applicability::suggested);
        EXPECT_EQ(asked.text, c.fixed) << c.name;
        EXPECT_EQ(asked.fixes, 1u) << c.name;
        EXPECT_EQ(asked.suggested, certain ? 0u : 1u) << c.name;
        EXPECT_EQ(fix_guarantee_broken(c.source), "") << c.name;
    }
}

// A mistake that stops the translator hides the next: each fix reveals
// one more, and one --fix mends them all, however many there are.
TEST(check_fix, mends_mistakes_each_hidden_by_the_one_before) {
    std::string text, meant;
    for (int i = 0; i < 40; ++i) {
        std::string body = "{\n  say " + std::to_string(i) + "\n}\n";
        text += "function f" + std::to_string(i) + "\n{\n  SP_SC_FLOW_IF ready\n  " + body + "}\n";
        meant += "function f" + std::to_string(i) + "\n{\n  sp_sc_flow_if ready\n  " + body + "}\n";
    }
    fixed_source fixed = fix_source(text);
    EXPECT_EQ(fixed.text, meant);
    EXPECT_EQ(fixed.fixes, 40u);
    EXPECT_EQ(fix_guarantee_broken(text), "");
}

// Inputs the fuzzer found, each once a broken promise of --fix, as the
// fuzz target holds it: a fix that opened a block let the translator read
// further but took a clean function after it into the block; a suggested
// fix, made in the round of the certain one that opened a block, renamed
// the call of that block; a fixed keyword let the translator read on to a
// second function of a clean one's name, which is reported; seventeen
// mistakes, each hidden by the one before, took more rounds than --fix
// then allowed, so that fixing again changed the text.
TEST(check_fix, keeps_its_promise_on_what_the_fuzzer_found) {
    for (const std::string& name : case_names(fs::path(CHECK_CASES) / "fuzz", ".src")) {
        std::string text = read_file(fs::path(CHECK_CASES) / "fuzz" / (name + ".src"));
        EXPECT_EQ(fix_guarantee_broken(text), "") << name;
        EXPECT_EQ(mistake_guarantee_broken(text, static_cast<unsigned>(text.size())), "") << name;
    }
}

// Mistakes writers make, one in each of many correct scripts
// (tests/mistake_guarantee.h): after --fix=suggested the script translates
// byte for byte as the correct one, or a diagnostic remains, and a note that
// proposes deleting a '}' never leads to a quiet script of another meaning.
TEST(check_fix, fixes_of_mistakes_lead_to_the_script_meant) {
    unsigned seed = test_seed(20270102);
    int made = 0, mended = 0;
    for (int i = 0; i < 200; ++i) {
        std::mt19937 random(seed + static_cast<unsigned>(i));
        std::string intended = random_correct_source(random);
        bool was_made = false, was_mended = false;
        std::string broken =
            mistake_guarantee_broken(intended, static_cast<unsigned>(random()), &was_made, &was_mended);
        made += was_made, mended += was_mended;
        EXPECT_EQ(broken, "") << "seed " << seed + static_cast<unsigned>(i);
        if (HasFailure()) break;
    }
    EXPECT_GT(mended, made / 2);  // the fixes mend most of them
}

// Generated correct scripts give no diagnostic: every warning is a claim
// about what the writer meant, and here the writer meant what is written.
TEST(check_precision, no_diagnostic_on_random_correct_scripts) {
    unsigned seed = test_seed(20261225);
    for (int i = 0; i < 500; ++i) {
        std::mt19937 random(seed + static_cast<unsigned>(i));
        std::string source = random_correct_source(random);
        for (const diagnostic& d : check_source(source_from_text(source)).diagnostics)
            ADD_FAILURE() << "seed " << seed + static_cast<unsigned>(i) << ": " << name_of(d) << ": " << d.message
                          << "\n"
                          << source;
        if (HasFailure()) break;
    }
}

// Where a warning is a claim about what the writer meant, it is made only
// where the line cannot mean what it says: each line stands in a function
// after a conditional's block.
TEST(check_precision, warnings_only_where_the_line_reads_otherwise_than_meant) {
    const std::pair<const char*, const char*> cases[] = {
        {"\tsp_sc_flow_if a", "tab-indent"},
        {"\t// note", "tab-indent"},
        {"\telse", "tab-indent"},
        {"\tsp_sc_flow_while_max 3", ""},
        {"\tfunction_keys 1", ""},
        {"\tsay hi", ""},
        {"else {", "else-text"},
        {"else sp_sc_flow_if b", "else-text"},
        {"elsewhere", "else-text"},
        {"else ", ""},
        {"else // otherwise", ""},
        {"sp_sc_flow_if a // why", "control-comment"},
        {"sp_sc_flow_if $u == //cdn.example.com/x", ""},
        {"sp_sc_flow_if '$u' == 'a // b'", ""},
        {"sp_sc_flow_if \"$u\" == \"a // b\"", ""},
        {"sp_sc_flow_if a //", "control-comment"},
        {"wraps", ""},
        {"g", "bare-call"},
        {"sp_sc_flow_whlie busy", "keyword-typo"},
        {"sp_sc_flow_iff x", "keyword-typo"},
        {"esle", "keyword-typo"},
        {"elk 3", ""},
        {"sp_sc_flow_break", ""},
        {"# note", "foreign-comment"},
        {"; note", "foreign-comment"},
        {"/* note */", "foreign-comment"},
        {"say # not a comment", ""},
        {"sp_sc_exec_cvar wrapz", "unknown-call"},
        {"sp_sc_exec_cvar wraps", "endless-call"},  // from its own block, with no wait
        {"wait; sp_sc_exec_cvar wraps", ""},
        {"sp_sc_exec_cvar wraps_1", ""},
        {"sp_sc_exec_cvar from_elsewhere", ""},
        {"sp_sc_exec_cvar h", ""},
        {"g()", "bare-call"},
        {"g(x)", "bare-call"},
        {"g team", "bare-call"},
        {"g\tteam", "bare-call"},
        {"wraps team", ""},
        {"gg team", ""},
        {"function_g x", ""},
    };
    for (const auto& [line, warning] : cases) {
        std::string source = "function g\n{\n}\nfunction wraps\n{\n  sp_sc_flow_if c\n  {\n  }\n" + std::string(line) +
                             "\n  {\n  }\n}\n";
        // The "{" after a statement is a stray brace of its own; only the
        // warnings about the line itself count here.
        EXPECT_EQ(names_found(source,
                              [](const diagnostic& d) {
                                  return level_of(d) == severity::warning && name_of(d) != "stray-brace";
                              }),
                  warning)
            << line;
    }
}

// Colour where it is asked for or the terminal takes it, and never where
// it would show as text (a console that cannot take colour sequences).
TEST(check_colour, follows_the_option_the_terminal_and_no_color) {
    fs::path dir = fs::temp_directory_path() / ("blockcfg-colour-" + process_tag());
    fs::create_directories(dir);
    write_bytes(dir / "a.src", "function f\n{\n  sp_sc_flow_if(a)\n  {\n  }\n}\nfunction g\n{\n}\n");
    std::string a = (dir / "a.src").string();
    struct colour_case {
        const char* option;
        bool terminal, no_color, shows;
        bool coloured;
    };
    const colour_case cases[] = {
        {"--color=auto", true, false, true, true},     {"--color=auto", false, false, true, false},
        {"--color=auto", true, true, true, false},     {"--color=always", false, true, true, true},
        {"--color=always", true, false, false, false}, {"--color=never", true, false, true, false},
    };
    for (const colour_case& c : cases) {
        captured got = capture([&](std::FILE* out, std::FILE* err) {
            return run_blockcfg_check({c.option, a}, {out, err, c.terminal, c.no_color, c.shows});
        });
        EXPECT_EQ(got.err.find("\x1b[") != std::string::npos, c.coloured)
            << c.option << " terminal " << c.terminal << " NO_COLOR " << c.no_color << " shows " << c.shows;
    }
    fs::remove_all(dir);
}

// SARIF addresses files as code-scanning tools resolve them, on every
// platform: relative paths with '/', absolute ones as file: URIs.
TEST(check_sarif, file_addresses_are_relative_references_or_file_uris) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"mistakes/menu.src", "mistakes/menu.src"},
        {"my scripts/m\xC3\xA9nu.src", "my%20scripts/m%C3%A9nu.src"},
        {"<stdin>", "%3Cstdin%3E"},
#ifdef _WIN32
        // A drive-relative path ("a:b.src") is made absolute: see the
        // Windows tests.
        {"mistakes\\menu.src", "mistakes/menu.src"},
        {"C:\\Users\\J\xC3\xB6rg\\a.src", "file:///C:/Users/J%C3%B6rg/a.src"},
        {"\\\\server\\share\\a.src", "file://server/share/a.src"},
#else
        {"a:b.src", "a%3Ab.src"},
        {"back\\slash.src", "back%5Cslash.src"},
        {"/home/j\xC3\xB6rg/a.src", "file:///home/j%C3%B6rg/a.src"},
#endif
    };
    for (const auto& [path, uri] : cases) EXPECT_EQ(sarif_uri(path), uri) << path;
}

// A function called with words after its name, before or after its
// definition; a first word of the same first byte and length is no call.
TEST(check_precision, a_function_called_with_words_wherever_it_is_defined) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"function later\n{\n}\nfunction f\n{\n  later now\n}\n", "bare-call"},
        {"function f\n{\n  later now\n}\nfunction later\n{\n}\n", "bare-call"},
        {"function f\n{\n  sp_sc_flow_if a\n  {\n    later now\n  }\n}\nfunction later\n{\n}\n", "bare-call"},
        {"function f\n{\n  lxxxx now\n}\nfunction later\n{\n}\n", ""},
        // A function whose own body runs the command of its name wraps it:
        // that command with words elsewhere is the command, not a call.
        {"function f\n{\n  later now\n}\nfunction later\n{\n  later still\n}\n", ""},
        {"function f\n{\n  later\n}\nfunction later\n{\n  later still\n}\n", "bare-call"},
        {"function f\n{\n  sp_sc_exec_cvar later now\n}\nfunction later\n{\n}\n", ""},
        {"function f\r\n{\r\n  later\tnow\r\n}\r\nfunction later\r\n{\r\n}\r\n   ", "bare-call"},
        {"function f\n{\n  later now\n}\nbogus\nfunction later\n{\n}\n", "unknown-line"},
    };
    for (const auto& [source, warning] : cases) {
        EXPECT_EQ(names_found(source), warning) << source;
    }
}

// A call that one script alone takes for a misspelling names a function of
// another checked with it: together, nothing is reported.
TEST(check_precision, a_call_of_another_scripts_function_is_no_misspelling) {
    fs::path dir = fs::temp_directory_path() / ("blockcfg-calls-" + process_tag());
    fs::create_directories(dir);
    write_bytes(dir / "a.src", "function menu_show\n{\n}\nfunction f\n{\n  sp_sc_exec_cvar menu_shows\n}\n");
    write_bytes(dir / "b.src", "function menu_shows\n{\n}\n");
    std::string a = (dir / "a.src").string(), b = (dir / "b.src").string();
    EXPECT_NE(run_check({a}).err.find("[-Wunknown-call]"), std::string::npos);
    captured together = run_check({a, b});
    EXPECT_EQ(together.err, "");
    EXPECT_EQ(together.status, 0);
    fs::remove_all(dir);
}

// The index of names finds the name that comparing the word with each
// finds, at the same distance, and the first of them at a tie: words and
// names of few letters, so that near ones, swaps, prefixes, equal names
// and the empty name are common.
TEST(check_precision, the_index_of_names_finds_what_comparing_each_finds) {
    std::mt19937 random(7);
    auto word = [&](std::size_t longest) {
        std::string out(random() % (longest + 1), ' ');
        for (char& c : out) c = "ab_c"[random() % 4];
        return out;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> names(random() % 40);
        for (std::string& name : names) name = word(9);
        std::vector<std::string_view> views(names.begin(), names.end());
        std::optional<name_index> index = index_names(views);
        ASSERT_TRUE(index);
        for (int probe = 0; probe < 20; ++probe) {
            std::string w = word(10);
            for (std::size_t limit : {1u, 2u}) {
                nearest_name expected{name_index::none, limit + 1};
                for (std::uint32_t i = 0; i < names.size(); ++i) {
                    std::size_t distance = edit_distance(w, names[i], limit);
                    if (distance < expected.distance) expected = {i, distance};
                }
                nearest_name found = find_nearest(*index, w, limit);
                EXPECT_EQ(found.entry, expected.entry) << "'" << w << "' limit " << limit << " round " << round;
                EXPECT_EQ(found.distance, expected.distance) << "'" << w << "' limit " << limit;
            }
        }
    }
}

// A fix that would give a new mistake is not applied: lowering "Else"
// where no block follows would make the line an "else" that lacks its "{".
TEST(check_fix, a_fix_that_gives_a_new_mistake_is_left_out) {
    std::string source = "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n  Else\n  x\n}\n";
    fixed_source fixed = fix_source(source);
    EXPECT_EQ(fixed.text, source);
    EXPECT_EQ(fixed.fixes, 0u);
}

TEST(check_fix, fixes_keep_their_promise_on_random_sources) {
    unsigned seed = test_seed(20261224);
    for (int i = 0; i < 500; ++i) {
        std::mt19937 random(seed + static_cast<unsigned>(i));
        std::string source = random_source(random, i % 2 == 0);
        ASSERT_EQ(fix_guarantee_broken(source), "") << "seed " << seed + static_cast<unsigned>(i) << ":\n" << source;
    }
}

// --fix rewrites the file and reports what is left; --diff shows the same
// fixes and changes nothing; a disabled warning is not fixed.
TEST(check_fix, fix_rewrites_and_diff_only_shows) {
    fs::path file = fs::temp_directory_path() / ("blockcfg-fix-" + process_tag() + ".src");
    std::string source = "function f\n{\n  sp_sc_flow_if a\n  {\n  } else {\n  }\n  stray\n}\n";
    write_bytes(file, source);
    captured diff = run_check({"--fix", "--diff", file.string()});
    EXPECT_EQ(read_file(file), source);
    EXPECT_NE(diff.out.find("-  } else {\n+  }\n+  else\n+  {\n"), std::string::npos) << diff.out;
    EXPECT_EQ(diff.err, "");
    captured kept = run_check({"--fix", "-Wno-brace-statement", file.string()});
    EXPECT_EQ(read_file(file), source);
    captured fixed = run_check({"--fix", file.string()});
    EXPECT_EQ(fixed.status, 0);
    EXPECT_EQ(fixed.err, "");
    EXPECT_EQ(read_file(file), "function f\n{\n  sp_sc_flow_if a\n  {\n  }\n  else\n  {\n  }\n  stray\n}\n");
    EXPECT_EQ(run_check({"--fix", "-"}).status, 2);
    fs::remove(file);
}

}  // namespace
