#include "check/name_collector.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "check/spelling.h"
#include "syntax/escape.h"

namespace {

void define(name_collector& c, std::string_view raw_name) {
    if (raw_name.empty()) return;
    c.defined.add(raw_name);
    c.called_before_defined = c.called_before_defined || c.first_words.may_hold(raw_name);
}

// Function files whose names differ only in case are one file where the
// file system ignores case. Only a name with a capital can clash so with
// another: it is looked up in lower case, and kept by its lower case for
// the names after it, so that a script without capitals in its names costs
// nothing here.
[[gnu::cold]] void check_letter_case(name_collector& c, source_text& text, diagnostic_list& found, std::size_t at,
                                     const std::string& name) {
    bool may_have_capitals = std::any_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || static_cast<unsigned char>(ch) >= 0x80;
    });
    if (!may_have_capitals && c.folded.empty()) return;
    std::string lower = folded_case(name);
    bool capitals = lower != name;
    std::string other_name;
    std::size_t other_at = 0;
    if (auto kept = c.folded.find(lower); kept != c.folded.end()) {
        other_name = c.names.headers[kept->second].name;
        other_at = c.names.headers[kept->second].at;
    } else if (auto exact = c.functions.find(lower); capitals && exact != c.functions.end()) {
        other_name = lower;
        other_at = exact->second;
    } else {
        if (capitals) c.folded.emplace(std::move(lower), c.names.headers.size());
        return;
    }
    report<diag::case_clash>(found, text.text_range(at), name, other_name)
        .note<diag::note_function_defined>(text.text_range(other_at), other_name);
}

// A word longer than any function name can be is no call of one, and is
// not kept.
bare_word word_at(const name_collector& c, std::string_view word, std::size_t size) {
    return {static_cast<std::size_t>(word.data() - c.source.data()), static_cast<std::uint32_t>(size),
            static_cast<std::uint32_t>(c.names.headers.size() - 1)};
}

}  // namespace

// "greet team", where a function named "greet" came before. Functions are
// kept by their escaped names, as the console sees them.
[[gnu::noinline]] void add_if_argued(name_collector& c, std::string_view word) {
    if (word.size() > UINT32_MAX) return;
    c.escaped_word.clear();
    escape_text(word, c.escaped_word);
    if (c.functions.contains(c.escaped_word)) c.names.argued.push_back(word_at(c, word, word.size()));
}

void add_header(name_collector& c, source_text& text, diagnostic_list& found, std::size_t at, std::string name,
                std::string_view raw_name) {
    auto [first, is_new] = c.functions.emplace(name, at);
    if (!is_new) {
        report<diag::duplicate_function>(found, text.text_range(at), name)
            .note<diag::note_first_function>(text.text_range(first->second), name);
    } else {
        check_letter_case(c, text, found, at, name);
    }
    c.names.headers.push_back({std::move(name), std::string(raw_name), at, is_new});
    if (is_new) define(c, raw_name);
}

// "sp_sc_exec_cvar NAME", one name and nothing after it.
[[gnu::noinline]] void add_call(name_collector& c, std::string_view line, int level) {
    std::string_view name = line.substr(exec_command.size());
    if (name.ends_with('\r')) name.remove_suffix(1);
    if (first_blank(name) != std::string_view::npos || name.empty() || name.size() > UINT32_MAX) return;
    c.names.calls.push_back(word_at(c, name, name.size()));
    if (level == 0 && name == c.names.headers.back().raw_name) c.self_calls.push_back(c.names.calls.back());
}

[[gnu::noinline]] void add_word(name_collector& c, std::string_view line) {
    std::size_t size = line.size() - (line.ends_with('\r') ? 1 : 0);
    if (size != 0 && size <= UINT32_MAX) c.names.words.push_back(word_at(c, line, size));
}
