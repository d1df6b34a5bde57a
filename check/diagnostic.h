#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "check/script_names.h"
#include "syntax/diagnostics.h"

// Lines count from 1; columns count bytes of the line as it stands in the
// file, from 1, and a range ends before `end_column`.
struct location {
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t end_column = 1;
};

struct note {
    location where;
    std::string message;
    std::string file{};  // where it is, when that is another script checked with this one
};

struct diagnostic {
    diag id = diag::unknown_line;
    location where;
    std::string message;
    std::vector<note> notes;
};

// Puts diagnostics in source order, those of one place in the order found.
inline void sort_by_place(std::vector<diagnostic>& list) {
    std::stable_sort(list.begin(), list.end(), [](const diagnostic& a, const diagnostic& b) {
        return a.where.line != b.where.line ? a.where.line < b.where.line : a.where.column < b.where.column;
    });
}

inline severity level_of(const diagnostic& d) { return kind_of(d.id).level; }
inline std::string_view name_of(const diagnostic& d) { return kind_of(d.id).name; }

// The diagnostics of one source as they are found, kept up to a limit and
// only counted past it, so that a source of a million mistakes costs what a
// few thousand do; the error where the translator stops is always kept.
struct diagnostic_list {
    std::vector<diagnostic>& kept;
    std::size_t limit;
    std::size_t more = 0;
    diagnostic scratch{};

    diagnostic& add(diagnostic d) {
        if (kept.size() < limit || level_of(d) == severity::error) {
            kept.push_back(std::move(d));
            return kept.back();
        }
        ++more;
        scratch = std::move(d);
        scratch.notes.clear();
        return scratch;
    }
};

// What checking one source found, with the source's bytes, so that a report
// can show the lines it points at.
struct check_result {
    std::string data;
    std::vector<diagnostic> diagnostics;  // in source order
    std::size_t more = 0;                 // found past the limit, and not kept
    block_names names;                    // for the checks across scripts
};
