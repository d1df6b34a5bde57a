#pragma once

// Every diagnostic any program gives, in one table (diagnostics.def): the
// translator's failures, the checker's warnings and the notes that go with
// them, and the newer programs' own messages. A failure carries its row's
// id; the checker, its reports, the language server and the formatter
// switch on the id, never on text. Adding a diagnostic is one row there
// plus the check that gives it.
//
// The table is built when the program compiles, and so are its templates
// checked: a '%' that begins no placeholder, a %select without its
// closing brace or its argument, or an argument that a template leaves
// unused stops the build. The number of arguments each template takes is
// counted then too, and format_message<id>(...) refuses to compile with
// another count.

#include <cstddef>
#include <cstdio>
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
    std::string_view name;  // for -W and in reports; empty for a note
    severity level;
    bool checked;              // the checker reports it (a rule of its reports)
    bool silent;               // the translator fails without printing it
    std::string_view summary;  // one line, for the rules of a report
    std::string_view message;  // the template
    std::size_t arity;         // the arguments it takes
};

namespace diag_detail {

constexpr std::string_view select_mark = "%select{";

// A fault in a template. Thrown while the table is built at compile time,
// it makes the build fail at the row that holds it.
struct bad_template {
    const char* why;
};

// The highest argument a template uses, plus one, and which it uses.
struct template_use {
    std::size_t arity = 0;
    unsigned used = 0;  // a bit per argument
};

consteval void use_argument(template_use& use, char digit) {
    if (digit < '0' || digit > '9') throw bad_template{"a placeholder without its argument's digit"};
    std::size_t index = static_cast<std::size_t>(digit - '0');
    use.used |= 1u << index;
    if (index + 1 > use.arity) use.arity = index + 1;
}

consteval void scan_template(std::string_view text, template_use& use) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 >= text.size()) throw bad_template{"a '%' at the end of a template"};
        char next = text[i + 1];
        if (next == '%') {
            ++i;
        } else if (next >= '0' && next <= '9') {
            use_argument(use, next);
            ++i;
        } else if (text.substr(i).starts_with(select_mark)) {
            std::size_t close = text.find('}', i);
            if (close == std::string_view::npos || close + 1 >= text.size())
                throw bad_template{"a %select without its closing brace and argument"};
            use_argument(use, text[close + 1]);
            scan_template(text.substr(i + select_mark.size(), close - i - select_mark.size()), use);
            i = close + 1;
        } else {
            throw bad_template{"a '%' that begins no placeholder (write %% for a percent sign)"};
        }
    }
}

consteval std::size_t arity_of(std::string_view message) {
    template_use use;
    scan_template(message, use);
    if (use.used != (1u << use.arity) - 1) throw bad_template{"an argument that the template leaves unused"};
    return use.arity;
}

}  // namespace diag_detail

inline constexpr diagnostic_kind diagnostic_kinds[] = {
#define DIAG(id, name, level, is_checked, is_silent, summary, message) \
    {diag::id, name, severity::level, is_checked, is_silent, summary, message, diag_detail::arity_of(message)},
#define checked true
#define unchecked false
#define silent true
#define printed false
#include "syntax/diagnostics.def"
#undef printed
#undef silent
#undef unchecked
#undef checked
#undef DIAG
};

static_assert(std::size(diagnostic_kinds) == static_cast<std::size_t>(diag::count));

constexpr const diagnostic_kind& kind_of(diag id) { return diagnostic_kinds[static_cast<std::size_t>(id)]; }

// The whole table, in the order of `diag`.
constexpr const diagnostic_kind* begin_kinds() { return std::begin(diagnostic_kinds); }
constexpr const diagnostic_kind* end_kinds() { return std::end(diagnostic_kinds); }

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

// The message of a row whose id is known only at run time (a failure's):
// an argument the template does not take is ignored, one it lacks stands
// empty.
std::string format_message(diag id, std::initializer_list<diag_arg> args = {});

// The message of row `id`, with exactly the arguments its template takes.
template <diag id, class... Args>
std::string format_message(const Args&... args) {
    static_assert(sizeof...(Args) == kind_of(id).arity, "the message of this row takes another number of arguments");
    return format_message(id, {diag_arg(args)...});
}

// Writes `prefix`, the message and a line feed to `out` without allocating
// memory: a program says so even when it has run out.
void write_message(std::FILE* out, std::string_view prefix, diag id, std::initializer_list<diag_arg> args = {});

template <diag id, class... Args>
void write_message(std::FILE* out, std::string_view prefix, const Args&... args) {
    static_assert(sizeof...(Args) == kind_of(id).arity, "the message of this row takes another number of arguments");
    write_message(out, prefix, id, {diag_arg(args)...});
}
