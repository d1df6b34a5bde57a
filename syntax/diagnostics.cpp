#include "syntax/diagnostics.h"

#include <iterator>

namespace {

constexpr bool checked = true, unchecked = false, silent = true, printed = false, fix = true, no_fix = false;

constexpr diagnostic_kind kinds[] = {
#define DIAG(id, name, level, is_checked, is_silent, has_fix, summary, message) \
    {diag::id, name, severity::level, is_checked, is_silent, has_fix, summary, message},
#include "syntax/diagnostics.def"
#undef DIAG
};

// The alternative `choice` of "a|b|c".
std::string_view alternative(std::string_view choices, long long choice) {
    for (; choice > 0; --choice) {
        std::size_t bar = choices.find('|');
        if (bar == std::string_view::npos) return {};
        choices.remove_prefix(bar + 1);
    }
    return choices.substr(0, choices.find('|'));
}

void expand(std::string_view text, std::initializer_list<diag_arg> args, std::string& out);

void put_argument(const diag_arg& arg, std::string& out) {
    if (arg.is_number)
        out += std::to_string(arg.number);
    else
        out += arg.text;
}

// Expands `text`, whose %N and %select{...}N refer to `args`.
void expand(std::string_view text, std::initializer_list<diag_arg> args, std::string& out) {
    constexpr std::string_view select = "%select{";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        std::size_t index = 0;
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            index = static_cast<std::size_t>(text[++i] - '0');
            if (index < args.size()) put_argument(args.begin()[index], out);
        } else if (text.substr(i).starts_with(select)) {
            std::size_t close = text.find('}', i);
            index = static_cast<std::size_t>(text[close + 1] - '0');
            long long choice = index < args.size() ? args.begin()[index].number : 0;
            expand(alternative(text.substr(i + select.size(), close - i - select.size()), choice), args, out);
            i = close + 1;
        } else {
            out += c;
        }
    }
}

}  // namespace

const diagnostic_kind& kind_of(diag id) { return kinds[static_cast<std::size_t>(id)]; }

const diagnostic_kind* begin_kinds() { return std::begin(kinds); }
const diagnostic_kind* end_kinds() { return std::end(kinds); }

const diagnostic_kind* find_kind(std::string_view name) {
    for (const diagnostic_kind& kind : kinds)
        if (!name.empty() && kind.name == name) return &kind;
    return nullptr;
}

std::string format_message(diag id, std::initializer_list<diag_arg> args) {
    std::string out;
    expand(kind_of(id).message, args, out);
    return out;
}
