#include "check/name_clashes.h"

#include <algorithm>
#include <cstring>

#include "check/fixes.h"
#include "check/name_index.h"
#include "check/spelling.h"
#include "syntax/keywords.h"
#include "syntax/output_names.h"

const nested_block* find_nested_block(const block_names& names, std::string_view name) {
    std::uint64_t hash = name_hash(name);
    auto clash = std::lower_bound(names.nested.begin(), names.nested.end(), hash,
                                  [](const nested_block& a, std::uint64_t h) { return a.hash < h; });
    for (; clash != names.nested.end() && clash->hash == hash; ++clash) {
        const std::string& owner = names.headers[clash->function].name;
        if (name.size() > owner.size() && name.starts_with(owner) && name[owner.size()] == '_') return &*clash;
    }
    return nullptr;
}

void check_name_clashes(block_names& names, source_text& text, diagnostic_list& found) {
    std::sort(names.nested.begin(), names.nested.end(),
              [](const nested_block& a, const nested_block& b) { return a.hash < b.hash; });
    for (const function_header& header : names.headers) {
        if (!header.first) continue;
        const nested_block* clash = find_nested_block(names, header.name);
        if (!clash) continue;
        const std::string& owner = names.headers[clash->function].name;
        report<diag::name_clash>(found, text.text_range(header.at), header.name, owner)
            .note<diag::note_nested_block_opens>(text.text_range(clash->at), header.name);
    }
}

void function_finder::add(std::string_view name, std::size_t header) {
    if (name.empty()) return;
    names.emplace_back(name, header);
    shapes.add(name);
}

function_finder functions_of(const block_names& names) {
    function_finder finder;
    for (std::size_t h = 0; h < names.headers.size(); ++h) finder.add(names.headers[h].raw_name, h);
    finder.sort();
    return finder;
}

void function_finder::sort() {
    std::stable_sort(names.begin(), names.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

const std::size_t* function_finder::find(std::string_view word) const {
    if (!shapes.may_hold(word)) return nullptr;
    auto at =
        std::lower_bound(names.begin(), names.end(), word, [](auto& a, std::string_view w) { return a.first < w; });
    return at != names.end() && at->first == word ? &at->second : nullptr;
}

// For a script where a statement's first word may name a function defined
// after it, every statement whose first word names one, found line by line
// up to where the walk stopped: inside that part a line that is not a
// header, an empty line or a comment stands in a function's block, and one
// that is a statement there reads as the walk reads it; `may_call` tells
// the lines that the walk would have taken for a call.
void find_argued_calls(std::string_view data, std::size_t walked, bool (*may_call)(std::string_view),
                       block_names& names) {
    function_finder functions = functions_of(names);
    names.argued.clear();
    std::size_t header = 0;  // the last header at or before the line
    for (std::size_t at = 0; at < walked;) {
        std::size_t end = std::min(data.find('\n', at), data.size());
        std::size_t from = std::min(data.find_first_not_of(' ', at), end);
        std::string_view line = cut_at_zero(data.substr(from, end - from));
        while (header + 1 < names.headers.size() && names.headers[header + 1].at <= at) ++header;
        if (!names.headers.empty() && names.headers[header].at < at && !line.empty() && !is_skipped_line(line) &&
            may_call(line)) {
            std::size_t blank = first_blank(line);
            if (blank != std::string_view::npos && blank <= UINT32_MAX && functions.find(line.substr(0, blank)))
                names.argued.push_back({from, static_cast<std::uint32_t>(blank), static_cast<std::uint32_t>(header)});
        }
        at = end + 1;
    }
}

void check_bare_calls(const block_names& names, source_text& text, diagnostic_list& found) {
    if (names.words.empty() && names.argued.empty()) return;
    function_finder functions = functions_of(names);
    auto check = [&](const bare_word& bare, bool with_words) {
        std::string_view word = text.data.substr(bare.at, bare.size);
        std::string_view name = with_words ? word : called_name(word);
        const std::size_t* header = functions.find(name);
        // A function's own name in its own body is the console command the
        // function wraps ("function screenshot" around "screenshot"): a
        // call there would call itself without end.
        if (!header || names.headers[bare.function].raw_name == name) return;
        std::size_t at = line_start_at(text.data, bare.at);
        std::size_t from = text.text_start(at);
        diagnostic_builder d = report<diag::bare_call>(found, {from, from + word.size()}, name, false, "", with_words);
        d.note<diag::note_function_defined>(text.text_range(names.headers[*header].at), name);
        // What the words after the name were meant to do, the writer knows:
        // a call cannot pass them, and no edit keeps them meaning anything.
        if (!with_words) d.fix(call_with_exec(text, at, word.size(), name));
    };
    for (const bare_word& bare : names.words) check(bare, false);
    for (const bare_word& bare : names.argued) check(bare, true);
}

namespace {

// The length of `word` a misspelling may have: none in a short name, where
// any other name is near, one in a longer one, two from eight letters on.
std::size_t edits_allowed(std::string_view word) { return word.size() < 4 ? 0 : word.size() < 8 ? 1 : 2; }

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
        if (header.first) out.headers.push_back(&header), written.push_back(header.raw_name);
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

void check_unknown_calls(const block_names& names, source_text& text, diagnostic_list& found) {
    if (names.calls.empty()) return;
    function_finder functions = functions_of(names);
    std::optional<written_names> written;
    for (const bare_word& call : names.calls) {
        std::string_view name = text.data.substr(call.at, call.size);
        std::size_t allowed = edits_allowed(name);
        if (allowed == 0 || functions.find(name) || find_nested_block(names, name)) continue;
        const function_header* closest = closest_function(names, written, name, allowed);
        if (!closest) continue;
        report<diag::unknown_call>(found, {call.at, call.at + call.size}, name, closest->raw_name)
            .note<diag::note_function_defined>(text.text_range(closest->at), closest->raw_name)
            .fix(source_fix{"Call '" + closest->raw_name + "'",
                            {{call.at, call.at + call.size, closest->raw_name}},
                            applicability::suggested});
    }
}

// The limit of most file systems, in bytes on Linux and in UTF-16 units on
// Windows; bytes are the stricter.
constexpr std::size_t file_name_limit = 255;

void check_file_name_lengths(const block_names& names, std::string_view path, source_text& text,
                             diagnostic_list& found) {
    source_names source = derive_source_names(path, "");
    for (const function_header& header : names.headers) {
        // The name is "BASE_NAME.cfg".
        if (!header.first || source.base_name.size() + header.name.size() + 5 <= file_name_limit) continue;
        std::string file = exec_target(source, header.name);
        report<diag::long_file_name>(found, text.text_range(header.at), file, file.size());
    }
}

void check_zero_bytes(source_text& text, std::size_t end, diagnostic_list& found) {
    const char* data = text.data.data();
    std::size_t reported = 0;
    for (std::size_t at = 0;; ++at) {
        const void* zero = std::memchr(data + at, '\0', end - at);
        if (!zero) break;
        at = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
        std::size_t line = text.line_of(at);
        if (line == reported) continue;
        reported = line;
        report<diag::zero_byte>(found, {at, at + 1});
    }
}
