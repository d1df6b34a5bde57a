#pragma once

// The promise of a check that follows an edit (check/statement_edit.h,
// check/function_edit.h): it is the check of the edited script, to the last
// byte of every place, name and fix. Held on random edits of a source by
// the property test and the fuzzer.

#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "check/checker.h"
#include "check/function_edit.h"
#include "check/statement_edit.h"
#include "syntax/source.h"

// Everything a check gives, as text: diagnostics with their notes and fixes,
// names, directives, the lines and the bytes.
inline std::string everything_checked(const check_result& r) {
    std::ostringstream out;
    for (const diagnostic& d : r.diagnostics) {
        out << static_cast<int>(d.id) << " " << d.where.from << "-" << d.where.to << " " << d.message << "\n";
        for (const note& n : d.notes)
            out << "  note " << n.file << n.where.from << "-" << n.where.to << " " << n.message << "\n";
        for (const source_fix& f : d.fixes) {
            out << "  fix " << f.title << static_cast<int>(f.kind);
            for (const text_edit& e : f.edits) out << " " << e.from << "-" << e.to << "=" << e.text;
            out << "\n";
        }
    }
    out << "more " << r.more << "\n";
    for (const function_header& h : r.names.headers)
        out << "h " << h.name << "|" << h.raw_name << " " << h.at << h.first << "\n";
    for (const nested_block& b : r.names.nested) out << "n " << b.hash << " " << b.at << " " << b.function << "\n";
    for (const auto* words : {&r.names.words, &r.names.argued, &r.names.calls}) {
        out << "w";
        for (const bare_word& w : *words) out << " " << w.at << "+" << w.size << "@" << w.function;
        out << "\n";
    }
    for (const warning_directive& d : r.directives) out << "d " << d.target << " " << d.silenced.size() << "\n";
    // A line index is made where a check needs it: it is all lines or none.
    line_index all = index_lines(r.data);
    out << (r.lines.starts.empty() || r.lines.starts == all.starts ? "lines" : "wrong lines");
    for (std::size_t s : all.starts) out << " " << s;
    out << "\n" << r.data;
    return out.str();
}

struct edit_outcome {
    int followed = 0, refused = 0;
    int in_function = 0;  // of those followed, by walking the function again
    std::string broken;   // what differed, for the first edit that broke the promise
};

// `edits` random edits of `source` (anywhere, after a blank, where a
// writer types a word, or in a comment), each followed where it can be and compared with a
// check from scratch.
inline edit_outcome edit_guarantee(const std::string& source, unsigned seed, int edits) {
    edit_outcome outcome;
    if (source.empty()) return outcome;
    std::mt19937 random(seed);
    const std::string_view pieces[] = {"x",
                                       " ",
                                       "\"",
                                       "$y",
                                       "{",
                                       "}",
                                       "//",
                                       "*/",
                                       "%",
                                       "\t",
                                       "\\",
                                       "\n",
                                       "\xE2\x80\x9C",
                                       "sp_sc_flow_if x",
                                       "else",
                                       "blockcfg-check: disable=tab-indent",
                                       "{\n",
                                       "}\n",
                                       "\n    sp_sc_exec_cvar f",
                                       "wait\n",
                                       "sp_sc_flow_while 1\n{\n}\n",
                                       "}\nfunction g\n{\n",
                                       ""};
    check_result before = check_source(source_from_text(source));
    for (int edit = 0; edit < edits; ++edit) {
        std::size_t from = random() % source.size();
        if (edit % 3 == 1) {
            std::size_t blank = source.find(' ', from);
            if (blank != std::string::npos) from = std::min(source.size(), blank + 1 + random() % 4);
        } else if (edit % 3 == 2) {
            std::size_t comment = source.find("//", from);
            if (comment != std::string::npos) from = std::min(source.size(), comment + random() % 6);
        }
        std::size_t to = std::min(source.size(), from + random() % 3);
        std::string inserted(pieces[random() % std::size(pieces)]);
        check_result followed = before;
        if (!follow_statement_edit(followed, from, to, inserted)) {
            followed = before;
            if (!follow_function_edit(followed, from, to, inserted)) {
                ++outcome.refused;
                continue;
            }
            ++outcome.in_function;
        }
        ++outcome.followed;
        std::string edited = source;
        edited.replace(from, to - from, inserted);
        std::string expected = everything_checked(check_source(source_from_text(edited)));
        std::string got = everything_checked(followed);
        if (got != expected) {
            outcome.broken = "edit at " + std::to_string(from) + "-" + std::to_string(to) + " by '" + inserted +
                             "': followed\n" + got + "\nchecked\n" + expected;
            return outcome;
        }
    }
    return outcome;
}
