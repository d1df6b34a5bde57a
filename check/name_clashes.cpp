#include "check/name_clashes.h"

#include <algorithm>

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
