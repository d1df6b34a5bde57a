#include "syntax/diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace {

// The alternative `choice` of "a|b|c"; none past the last.
std::string_view alternative(std::string_view choices, long long choice) {
    for (; choice > 0; --choice) {
        std::size_t bar = choices.find('|');
        if (bar == std::string_view::npos) return {};
        choices.remove_prefix(bar + 1);
    }
    return choices.substr(0, choices.find('|'));
}

// Where a message goes: a string, or a stream, which takes it without
// allocating, so that even running out of memory can be said.
struct string_sink {
    std::string& out;
    void put(std::string_view text) { out += text; }
};
// A stream's message is gathered in a buffer of its own and written at once
// (in pieces only past the buffer), as one line a program prints.
struct stream_sink {
    std::FILE* out;
    char buffer[1024];
    std::size_t used = 0;

    void put(std::string_view text) {
        if (used + text.size() > sizeof buffer) {
            flush();
            if (text.size() > sizeof buffer) {
                std::fwrite(text.data(), 1, text.size(), out);
                return;
            }
        }
        std::copy(text.begin(), text.end(), buffer + used);
        used += text.size();
    }
    void flush() {
        if (used) std::fwrite(buffer, 1, used, out);
        used = 0;
    }
};

template <class Sink>
void put_argument(const diag_arg& arg, Sink& out) {
    if (!arg.is_number) return out.put(arg.text);
    char digits[24];
    int size = std::snprintf(digits, sizeof digits, "%lld", arg.number);
    out.put(std::string_view(digits, static_cast<std::size_t>(size)));
}

// Expands `text`, whose %N and %select{...}N refer to `args`. The table's
// templates are checked when it compiles; a malformed one is still read
// within its bounds.
template <class Sink>
void expand(std::string_view text, std::initializer_list<diag_arg> args, Sink& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c != '%') {
            std::size_t plain = std::min(text.find('%', i), text.size());
            out.put(text.substr(i, plain - i));
            i = plain - 1;
        } else if (next == '%') {
            out.put("%");
            ++i;
        } else if (next >= '0' && next <= '9') {
            std::size_t index = static_cast<std::size_t>(next - '0');
            if (index < args.size()) put_argument(args.begin()[index], out);
            ++i;
        } else if (text.substr(i).starts_with(diag_detail::select_mark)) {
            std::size_t close = text.find('}', i);
            if (close == std::string_view::npos || close + 1 >= text.size()) return;
            std::size_t index = static_cast<std::size_t>(text[close + 1] - '0');
            long long choice = index < args.size() ? args.begin()[index].number : 0;
            std::size_t first = i + diag_detail::select_mark.size();
            expand(alternative(text.substr(first, close - first), choice), args, out);
            i = close + 1;
        } else {
            out.put("%");
        }
    }
}

}  // namespace

const diagnostic_kind* find_kind(std::string_view name) {
    for (const diagnostic_kind& kind : diagnostic_kinds)
        if (!name.empty() && kind.name == name) return &kind;
    return nullptr;
}

std::string format_message(diag id, std::initializer_list<diag_arg> args) {
    std::string out;
    string_sink sink{out};
    expand(kind_of(id).message, args, sink);
    return out;
}

void write_message(std::FILE* out, std::string_view prefix, diag id, std::initializer_list<diag_arg> args) {
    stream_sink sink{out, {}};
    sink.put(prefix);
    expand(kind_of(id).message, args, sink);
    sink.put("\n");
    sink.flush();
}
