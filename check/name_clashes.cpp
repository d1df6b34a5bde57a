#include "check/name_clashes.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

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
        found.add({diag::name_clash, text.text_range(header.at),
                         format_message(diag::name_clash, {header.name, owner}),
                         {{text.text_range(clash->at), format_message(diag::note_nested_block_opens, {header.name})}}});
    }
}

void check_bare_calls(const block_names& names, source_text& text, diagnostic_list& found) {
    if (names.words.empty()) return;
    std::unordered_map<std::string_view, const function_header*> functions;
    for (const function_header& header : names.headers)
        if (!header.raw_name.empty()) functions.emplace(header.raw_name, &header);
    for (std::size_t at : names.words) {
        std::string_view word = text.text_of(at);
        if (word.ends_with('\r')) word.remove_suffix(1);
        auto function = functions.find(word);
        if (function == functions.end()) continue;
        location where = text.text_range(at);
        where.end_column = where.column + word.size();
        found.add({diag::bare_call, where, format_message(diag::bare_call, {word, false, ""}),
                   {{text.text_range(function->second->at), format_message(diag::note_function_defined, {word})}}});
    }
}

// The limit of most file systems, in bytes on Linux and in UTF-16 units on
// Windows; bytes are the stricter.
constexpr std::size_t file_name_limit = 255;

void check_file_name_lengths(const block_names& names, std::string_view path, source_text& text,
                             diagnostic_list& found) {
    source_names source = derive_source_names(path, "");
    for (const function_header& header : names.headers) {
        if (!header.first) continue;
        std::string file = exec_target(source, header.name);
        if (file.size() <= file_name_limit) continue;
        found.add({diag::long_file_name, text.text_range(header.at),
                   format_message(diag::long_file_name, {file, file.size()}), {}});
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
        std::size_t column = at - text.lines.starts[line - 1] + 1;
        found.add({diag::zero_byte, {line, column, column + 1}, format_message(diag::zero_byte), {}});
    }
}
