// The table of diagnostics against what documents it: the checker's man page
// lists every error and warning under its name, the language guide's table
// of pitfalls names every warning, and the editor grammar marks lines only
// with names the table knows, each with the right severity.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "syntax/diagnostics.h"
#include "tests/test_files.h"

namespace {

using names = std::set<std::string>;

names table_names(severity level) {
    names found;
    for (const diagnostic_kind* kind = begin_kinds(); kind != end_kinds(); ++kind)
        if (kind->checked && kind->level == level) found.insert(std::string(kind->name));
    return found;
}

// Every name (lower-case letters and '-') that stands between `before` and
// `after` in `text`; in a man page '-' is written "\-".
names between(std::string_view text, std::string_view before, std::string_view after) {
    names found;
    for (std::size_t at = text.find(before); at != std::string_view::npos; at = text.find(before, at + 1)) {
        std::string name;
        std::size_t i = at + before.size();
        for (; i < text.size(); ++i) {
            if (text.substr(i).starts_with("\\-")) ++i;
            if (text[i] != '-' && (text[i] < 'a' || text[i] > 'z')) break;
            name += text[i];
        }
        if (!name.empty() && text.substr(i).starts_with(after)) found.insert(name);
    }
    return found;
}

// The ".TP" entries of one section: ".B name" on the line after each.
names man_entries(const std::string& page, const std::string& section) {
    std::size_t start = page.find(".SH " + section + "\n");
    std::size_t end = page.find("\n.SH ", start + 1);
    return between(std::string_view(page).substr(start, end - start), ".TP\n.B ", "\n");
}

TEST(diagnostics_table, rows_are_named_once_and_notes_have_no_name) {
    names seen;
    for (const diagnostic_kind* kind = begin_kinds(); kind != end_kinds(); ++kind) {
        EXPECT_EQ(kind->name.empty(), kind->level == severity::note) << kind->message;
        if (kind->name.empty()) continue;
        EXPECT_TRUE(seen.insert(std::string(kind->name)).second) << kind->name;
        EXPECT_EQ(find_kind(kind->name), kind);
        EXPECT_FALSE(kind->summary.empty()) << kind->name;
    }
}

TEST(diagnostics_table, messages_fill_their_arguments) {
    EXPECT_EQ(format_message(diag::unknown_line, {"}"}), "Unknown line: '}'");
    EXPECT_EQ(format_message(diag::detached_else, {true, std::size_t{7}}),
              "this 'else' is cut off from its conditional by the comment at line 7, so it is a statement, and so "
              "are the lines of its block");
    EXPECT_EQ(format_message(diag::else_text, {1, "elsewhere"}),
              "'elsewhere' counts as 'else': only the first four characters of the line are read; write 'else' alone");
    EXPECT_EQ(format_message(diag::note_trailing_blank, {2}),
              "the line ends in a trailing tab, which the translator keeps as text");
}

// The templates are read when the table compiles: a malformed one (a stray
// '%', a %select without its argument, an argument left unused) stops the
// build, and each row knows how many arguments it takes.
static_assert(diag_detail::arity_of("plain, 100%% sure") == 0);
static_assert(diag_detail::arity_of("'%0' and %select{a|b %2}1") == 3);
static_assert(kind_of(diag::bare_call).arity == 4);
static_assert(kind_of(diag::out_of_memory).arity == 0);

TEST(diagnostics_table, the_programs_own_messages_come_from_the_table) {
    EXPECT_EQ(format_message<diag::cannot_write>("a.src", true, "Permission denied"),
              "cannot write a.src: Permission denied");
    EXPECT_EQ(format_message<diag::cannot_write>("a.src", false, ""), "cannot write a.src");
    EXPECT_EQ(format_message<diag::usage_frame>("no input files", "blockcfg-check"),
              "no input files; try 'blockcfg-check --help'");
    // A row whose id is known only at run time takes what it is given.
    EXPECT_EQ(format_message(diag::read_error, {"x.src", "ignored"}), "File read error: x.src");
    EXPECT_EQ(format_message(diag::unknown_line), "Unknown line: ''");
}

TEST(diagnostics_table, the_man_page_lists_every_error_and_warning) {
    std::string page = read_file(SOURCE_DIR "/man/blockcfg-check.1.in");
    EXPECT_EQ(man_entries(page, "ERRORS"), table_names(severity::error));
    EXPECT_EQ(man_entries(page, "WARNINGS"), table_names(severity::warning));
}

// Each entry shows its mistake literally and says how to fix it.
TEST(diagnostics_table, every_man_page_entry_has_an_example_and_a_fix) {
    std::string page = read_file(SOURCE_DIR "/man/blockcfg-check.1.in");
    std::size_t end = page.find(".SH NOTES\n");
    for (std::size_t at = page.find(".SH ERRORS\n"); (at = page.find(".TP\n.B ", at + 1)) < end;) {
        std::size_t next = std::min(page.find(".TP\n", at + 1), end);
        std::string entry = page.substr(at, next - at);
        std::string name = entry.substr(7, entry.find('\n', 7) - 7);
        EXPECT_NE(entry.find(".EX\n"), std::string::npos) << name;
        EXPECT_NE(entry.find("Fix: "), std::string::npos) << name;
    }
}

// The reference made at the build gives each error and warning an anchor of
// its own, with its severity, its summary from the table, the example and
// the fix from the man page, and how to turn it off.
TEST(diagnostics_table, the_reference_has_an_entry_for_every_error_and_warning) {
    std::string page = read_file(REFERENCE_PAGE);
    for (const diagnostic_kind* kind = begin_kinds(); kind != end_kinds(); ++kind) {
        if (!kind->checked || kind->level == severity::note) continue;
        std::string name(kind->name);
        std::string anchor = "<section id=\"" + name + "\">";
        std::size_t at = page.find(anchor);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_EQ(page.find(anchor, at + 1), std::string::npos) << name;
        std::string entry = page.substr(at, page.find("</section>", at) - at);
        bool warning = kind->level == severity::warning;
        EXPECT_NE(entry.find(warning ? ">warning</span>" : ">error</span>"), std::string::npos) << name;
        std::string summary;
        for (char c : kind->summary)
            summary += c == '"'   ? "&quot;"
                       : c == '&' ? "&amp;"
                       : c == '<' ? "&lt;"
                       : c == '>' ? "&gt;"
                                  : std::string(1, c);
        summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
        EXPECT_NE(entry.find("<p class=\"summary\">" + summary + ".</p>"), std::string::npos) << name;
        for (std::string_view part : {std::string_view("<pre>"), std::string_view("<strong>Fix:</strong>")})
            EXPECT_NE(entry.find(part), std::string::npos) << name << " lacks " << part;
        EXPECT_EQ(entry.find("-Wno-" + name) != std::string::npos, warning) << name;
        EXPECT_NE(page.find("<a href=\"#" + name + "\">"), std::string::npos) << name;
    }
}

TEST(diagnostics_table, the_language_guide_names_every_warning) {
    std::string guide = read_file(SOURCE_DIR "/docs/language.md");
    EXPECT_EQ(between(guide, "| `-W", "` |"), table_names(severity::warning));
}

TEST(diagnostics_table, the_grammar_marks_lines_with_names_of_the_table) {
    std::string grammar = read_file(SOURCE_DIR "/editors/textmate/blockcfg.tmLanguage.json");
    names warned = between(grammar, "invalid.deprecated.", ".blockcfg");
    names refused = between(grammar, "invalid.illegal.", ".blockcfg");
    EXPECT_FALSE(warned.empty());
    names warnings = table_names(severity::warning), errors = table_names(severity::error);
    for (const std::string& name : warned) EXPECT_TRUE(warnings.contains(name)) << name;
    for (const std::string& name : refused) EXPECT_TRUE(errors.contains(name)) << name;
}

}  // namespace
