/*
 * Looks up each distinct function name among the nested blocks and reports a match at the
 * function's header, with a note where the block opens.
 */
#include "check/name_clashes.h"

#include <algorithm>

void check_name_clashes(block_names& names, source_text& text, diagnostic_list& found) {
    if (!std::is_sorted(names.nested.begin(), names.nested.end(), nested_order))
        std::sort(names.nested.begin(), names.nested.end(), nested_order);
    for (const function_header& header : names.headers) {
        // A repeated header is skipped, so a clashing name is reported once.
        if (!header.first) continue;
        const nested_block* clash = find_nested_block(names, header.name);
        if (!clash) continue;
        const std::string& owner = names.headers[clash->function].name;
        report<diag::name_clash>(found, text.text_range(header.at), header.name, owner)
            .note<diag::note_nested_block_opens>(text.text_range(clash->at), header.name);
    }
}
