#include "check/name_clashes.h"

#include <algorithm>
#include <cstring>

void check_name_clashes(block_names& names, source_text& text, diagnostic_list& found) {
    std::sort(names.nested.begin(), names.nested.end(),
              [](const nested_block& a, const nested_block& b) { return a.hash < b.hash; });
    for (const function_header& header : names.headers) {
        if (!header.first) continue;
        std::uint64_t hash = name_hash(header.name);
        auto clash = std::lower_bound(names.nested.begin(), names.nested.end(), hash,
                                      [](const nested_block& a, std::uint64_t h) { return a.hash < h; });
        if (clash == names.nested.end() || clash->hash != hash) continue;
        const std::string& owner = names.headers[clash->function].name;
        if (!header.name.starts_with(owner + "_")) continue;
        found.add({diag::name_clash, text.text_range(header.at),
                         format_message(diag::name_clash, {header.name, owner}),
                         {{text.text_range(clash->at), format_message(diag::note_nested_block_opens, {header.name})}}});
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
