#pragma once

// A diagnostic as the checker builds it, where it finds the mistake: its
// row of the table, the bytes it is about, its message, the notes that
// explain it and the fixes that repair it. Places are byte offsets into the
// source to the end; each report (GNU, JSON, SARIF, the language server)
// turns them into lines and columns as its readers count them.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "syntax/diagnostics.h"
#include "syntax/failure.h"

// The bytes [from, to) of a source; `nowhere` for what is about the whole
// file (one that cannot be read, its index file).
struct byte_range {
    static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);

    std::size_t from = nowhere;
    std::size_t to = nowhere;

    bool is_somewhere() const { return from != nowhere; }
};

// Replaces the bytes [from, to) of the source by `text`.
struct text_edit {
    std::size_t from;
    std::size_t to;
    std::string text;
};

// How sure a fix is of what the writer meant: a certain fix is the one
// reading of a mistake that cannot be anything else; a suggested one is a
// likely reading, for the writer to confirm.
enum class applicability { certain, suggested };

struct source_fix {
    std::string title;
    std::vector<text_edit> edits;  // in source order, none overlapping
    applicability kind;            // said by each fix where it is made
};

struct note {
    byte_range where;
    std::string message;
    std::string file{};  // where it is, when that is another script checked with this one
};

struct diagnostic {
    diag id = diag::unknown_line;
    byte_range where;
    std::string message;
    std::vector<note> notes{};
    std::vector<source_fix> fixes{};
};

// A diagnostic's place as sorted: those about the whole file come first.
inline std::size_t place_key(const diagnostic& d) { return d.where.is_somewhere() ? d.where.from + 1 : 0; }

// Puts diagnostics in source order, those of one place in the order found.
inline void sort_by_place(std::vector<diagnostic>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const diagnostic& a, const diagnostic& b) { return place_key(a) < place_key(b); });
}

inline severity level_of(const diagnostic& d) { return kind_of(d.id).level; }
inline std::string_view name_of(const diagnostic& d) { return kind_of(d.id).name; }

// The diagnostics of one source as they are found, kept up to a limit and
// only counted past it, so that a source of a million mistakes costs what a
// few thousand do; the error where the translator stops is always kept.
struct diagnostic_list {
    std::vector<diagnostic>& kept;
    std::size_t limit = static_cast<std::size_t>(-1);
    std::size_t more = 0;

    bool keeps(severity level) const { return kept.size() < limit || level == severity::error; }
};

// What report() gives: the diagnostic just added, to attach notes and fixes
// to. Past the limit it holds none, and what is attached is never built.
// It keeps the list and the diagnostic's place in it rather than a pointer,
// so that another report, which may move the list's diagnostics, leaves it
// standing for the same one.
struct diagnostic_builder {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    std::vector<diagnostic>* list = nullptr;
    std::size_t index = none;

    explicit operator bool() const { return index != none; }
    diagnostic* built() const { return index == none ? nullptr : &(*list)[index]; }

    template <diag id, class... Args>
    [[gnu::noinline, gnu::cold]] diagnostic_builder& note(byte_range where, const Args&... args) {
        static_assert(kind_of(id).level == severity::note, "a note is a row of the table's notes");
        if (diagnostic* d = built()) d->notes.push_back({where, format_message<id>(args...)});
        return *this;
    }
    // A note in another script checked with this one.
    template <diag id, class... Args>
    [[gnu::noinline, gnu::cold]] diagnostic_builder& note_in(std::string file, byte_range where, const Args&... args) {
        static_assert(kind_of(id).level == severity::note, "a note is a row of the table's notes");
        if (diagnostic* d = built()) d->notes.push_back({where, format_message<id>(args...), std::move(file)});
        return *this;
    }
    // Nothing where the mistake has no repair there.
    [[gnu::noinline, gnu::cold]] diagnostic_builder& fix(std::optional<source_fix> repair) {
        if (diagnostic* d = built(); d && repair) d->fixes.push_back(std::move(*repair));
        return *this;
    }
};

// Reports the diagnostic `id` about `where`, its message built from exactly
// the arguments its template takes. Out of line and cold: a diagnostic is
// rare, and inlined at every place that may report one it would use up the
// compiler's inlining budget for the checker, so that the hot loop of the
// walk would read its lines through calls.
template <diag id, class... Args>
[[gnu::noinline, gnu::cold]] diagnostic_builder report(diagnostic_list& found, byte_range where, const Args&... args) {
    static_assert(kind_of(id).level != severity::note, "a note belongs to a diagnostic: use note()");
    if (!found.keeps(kind_of(id).level)) {
        ++found.more;
        return {};
    }
    found.kept.push_back({id, where, format_message<id>(args...)});
    return {&found.kept, found.kept.size() - 1};
}

// Reports where the translator fails, with the translator's own message.
inline diagnostic_builder report_failure(diagnostic_list& found, const translation_failure& failure, byte_range where) {
    found.kept.push_back({failure.id, where, format_message(failure.id, {failure.subject})});
    return {&found.kept, found.kept.size() - 1};
}
