#include "check/calls.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "check/fixes.h"
#include "check/invisibles.h"
#include "check/name_index.h"
#include "check/spelling.h"
#include "syntax/keywords.h"
#include "syntax/source_lines.h"

// For a script where a statement's first word may name a function defined
// after it, every statement whose first word names one, found line by line
// up to where the walk stopped: inside that part a line that is not a
// header, an empty line or a comment stands in a function's block, and one
// that is a statement there reads as the walk reads it; `may_call` tells,
// by where a line starts and its text, those that the walk would have
// taken for a call. A word may stand after a tab or a lookalike of a space.
void find_argued_calls(std::string_view data, std::size_t from, std::size_t walked,
                       const std::function<bool(std::size_t, std::string_view)>& may_call,
                       const function_finder& functions, const block_names& names, std::vector<bare_word>& found) {
    std::size_t header = 0;  // the last header at or before the line
    for (std::size_t at = from; at < walked;) {
        std::size_t end = std::min(data.find('\n', at), data.size());
        std::size_t text = std::min(data.find_first_not_of(' ', at), end);
        std::string_view line = cut_at_zero(data.substr(text, end - text));
        while (header + 1 < names.headers.size() && names.headers[header + 1].at <= at) ++header;
        if (!names.headers.empty() && names.headers[header].at < at && !line.empty() && !is_skipped_line(line)) {
            // Most first words name no function, which costs a look at
            // their shape; what the walk made of the line is asked last.
            std::size_t indent = skip_blanks_and_lookalikes(line, 0);
            std::string_view words = line.substr(indent);
            std::size_t blank = first_blank(words);
            if (blank != std::string_view::npos && blank <= UINT32_MAX && functions.find(words.substr(0, blank)) &&
                may_call(at, line))
                found.push_back({text + indent, static_cast<std::uint32_t>(blank), static_cast<std::uint32_t>(header)});
        }
        at = end + 1;
    }
}

namespace {

// Whether a line from the function's header to `end` waits ("wait",
// "wait 100"), which a loop of the console's frames needs.
bool waits_before(const source_text& text, std::size_t header, std::size_t end) {
    for (std::size_t at = header; at < end;) {
        std::string_view line = text.text_of(at);
        if (line.starts_with("wait") && (line.size() == 4 || line[4] == ' ' || line[4] == '\t' || line[4] == '\r'))
            return true;
        std::size_t feed = text.data.find('\n', at);
        if (feed == std::string_view::npos) break;
        at = feed + 1;
    }
    return false;
}

}  // namespace

void check_endless_calls(const std::vector<bare_word>& self_calls, const block_names& names, source_text& text,
                         diagnostic_list& found) {
    for (const bare_word& call : self_calls) {
        const function_header& function = names.headers[call.function];
        if (waits_before(text, function.at, call.at)) continue;
        std::string_view name = text.data.substr(call.at, call.size);
        std::size_t from = text.text_start(line_start_at(text.data, call.at));
        report<diag::endless_call>(found, {call.at, call.at + call.size}, name)
            .fix(source_fix{format_message<diag::fix_run_command>(name),
                            {{from, call.at + call.size, std::string(name)}},
                            applicability::suggested});
    }
}

std::vector<std::string_view> wrappers_of(const block_names& names, std::string_view data) {
    std::vector<std::string_view> wrappers;
    for (const std::vector<bare_word>* words : {&names.words, &names.argued})
        for (const bare_word& word : *words)
            if (called_name(data.substr(word.at, word.size)) == names.headers[word.function].raw_name)
                wrappers.push_back(names.headers[word.function].raw_name);
    std::sort(wrappers.begin(), wrappers.end());
    return wrappers;
}

void check_bare_calls(const block_names& names, source_text& text, diagnostic_list& found,
                      const function_finder* given) {
    if (names.words.empty() && names.argued.empty()) return;
    std::optional<function_finder> made;
    const function_finder& functions = given ? *given : made.emplace(functions_of(names));
    std::vector<std::string_view> wrappers = wrappers_of(names, text.data);
    auto check = [&](const bare_word& bare, bool with_words) {
        std::string_view word = text.data.substr(bare.at, bare.size);
        std::string_view name = with_words ? word : called_name(word);
        const std::size_t* header = functions.find(name);
        // A function's own name in its own body is the console command the
        // function wraps ("function screenshot" around "screenshot"): a
        // call there would call itself without end.
        if (!header || names.headers[bare.function].raw_name == name) return;
        if (with_words && std::binary_search(wrappers.begin(), wrappers.end(), name)) return;
        std::size_t at = line_start_at(text.data, bare.at);
        diagnostic_builder d =
            report<diag::bare_call>(found, {bare.at, bare.at + word.size()}, name, false, "", with_words);
        d.note<diag::note_function_defined>(text.text_range(names.headers[*header].at), name);
        // What the words after the name were meant to do, the writer knows:
        // a call cannot pass them, and no edit keeps them meaning anything.
        // A tab or a lookalike of a space before the name goes with it.
        if (!with_words) d.fix(call_with_exec(text, at, bare.at + word.size() - text.text_start(at), name));
    };
    for (const bare_word& bare : names.words) check(bare, false);
    for (const bare_word& bare : names.argued) check(bare, true);
}

std::size_t edits_allowed(std::string_view word) {
    if (word.find('"') != std::string_view::npos) return 0;
    return word.size() < 4 ? 0 : word.size() < 8 ? 1 : 2;
}

bool is_callable_name(std::string_view raw_name) { return raw_name.find_first_of(" \t") == std::string_view::npos; }

namespace {

// The first function of each name, by its name as written; made for the
// first call that names none.
struct written_names {
    std::vector<const function_header*> headers;
    std::optional<name_index> index;
};

written_names index_functions(const block_names& names) {
    written_names out;
    std::vector<std::string_view> written;
    for (const function_header& header : names.headers)
        if (header.first && is_callable_name(header.raw_name))
            out.headers.push_back(&header), written.push_back(header.raw_name);
    out.index = index_names(written);
    return out;
}

// The closest function within the edits allowed, the first of them at a
// tie; none, and the variable may well come from elsewhere.
const function_header* closest_function(const block_names& names, std::optional<written_names>& functions,
                                        std::string_view name, std::size_t allowed) {
    if (!functions) functions = index_functions(names);
    if (functions->index) {
        nearest_name nearest = find_nearest(*functions->index, name, allowed);
        return nearest.entry == name_index::none ? nullptr : functions->headers[nearest.entry];
    }
    const function_header* closest = nullptr;
    std::size_t best = allowed + 1;
    for (const function_header* header : functions->headers) {
        std::size_t distance = edit_distance(name, header->raw_name, allowed);
        if (distance < best) best = distance, closest = header;
    }
    return closest;
}

}  // namespace

void check_unknown_calls(const block_names& names, source_text& text, diagnostic_list& found,
                         const function_finder* given) {
    if (names.calls.empty()) return;
    std::optional<function_finder> made;
    const function_finder& functions = given ? *given : made.emplace(functions_of(names));
    std::optional<written_names> written;
    for (const bare_word& call : names.calls) {
        std::string_view name = text.data.substr(call.at, call.size);
        std::size_t allowed = edits_allowed(name);
        if (allowed == 0 || functions.find(name) || find_nested_block(names, name)) continue;
        const function_header* closest = closest_function(names, written, name, allowed);
        if (!closest) continue;
        report<diag::unknown_call>(found, {call.at, call.at + call.size}, name, closest->raw_name)
            .note<diag::note_function_defined>(text.text_range(closest->at), closest->raw_name)
            .fix(source_fix{format_message<diag::fix_call_function>(closest->raw_name),
                            {{call.at, call.at + call.size, closest->raw_name}},
                            applicability::suggested});
    }
}
