#pragma once

// Every diagnostic any program gives, in one table (diagnostics.def): the
// translator's failures, the checker's warnings and the notes that go with
// them. A failure carries its row's id; the checker, its reports, the
// language server's quick fixes and the formatter switch on the id, never
// on text. Adding a diagnostic is one row there plus the check that gives
// it.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

enum class severity { error, warning, note };

enum class diag : unsigned char {
#define DIAG(id, ...) id,
#include "syntax/diagnostics.def"
#undef DIAG
    count
};

struct diagnostic_kind {
    diag id;
    std::string_view name;     // for -W and in reports; empty for a note
    severity level;
    bool checked;              // the checker reports it (a rule of its reports)
    bool silent;               // the translator fails without printing it
    bool has_fix;              // the language server offers a quick fix
    std::string_view summary;  // one line, for the rules of a report
    std::string_view message;  // the template
};

const diagnostic_kind& kind_of(diag id);

// The whole table, in the order of `diag`.
const diagnostic_kind* begin_kinds();
const diagnostic_kind* end_kinds();

// The warning or error of that name, if there is one.
const diagnostic_kind* find_kind(std::string_view name);

// An argument of a message: a text, or a number that picks an alternative
// or stands as decimal digits.
struct diag_arg {
    std::string_view text;
    long long number = 0;
    bool is_number = false;

    diag_arg(std::string_view t) : text(t) {}
    diag_arg(const std::string& t) : text(t) {}
    diag_arg(const char* t) : text(t) {}
    diag_arg(int n) : number(n), is_number(true) {}
    diag_arg(std::size_t n) : number(static_cast<long long>(n)), is_number(true) {}
    diag_arg(bool b) : number(b ? 1 : 0), is_number(true) {}
};

std::string format_message(diag id, std::initializer_list<diag_arg> args = {});
