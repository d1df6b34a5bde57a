// Inlay hints: after each "{", the console variable its block becomes, so
// that a writer can bind or call a nested block without counting.
#include <algorithm>

#include "lsp/analysis.h"
#include "lsp/features.h"

namespace {

// An editor asks for what it shows; a range of a whole huge document gets
// this many.
constexpr std::size_t max_hints = 5000;

}  // namespace

std::vector<inlay_hint> inlay_hints(lsp_server& server, const inlay_hint_params& params) {
    lsp_document& document = document_of(server.documents, params.text_document.uri);
    std::vector<inlay_hint> hints;
    if (!server.inlay_hints) return hints;
    const source_map& map = analysis_of(document, server.encoding).map;
    const script_index& index = names_of(document, server.encoding);
    std::size_t from = map.source_offset(params.range.start), to = map.source_offset(params.range.end);
    auto first = std::lower_bound(index.blocks.begin(), index.blocks.end(), from,
                                  [](const indexed_block& block, std::size_t at) { return block.brace_at < at; });
    for (auto block = first; block != index.blocks.end() && block->brace_at <= to && hints.size() < max_hints;
         ++block) {
        if (block->brace_at >= map.source().size()) break;  // the source ended before its '{'
        std::size_t end = map.line_around(block->brace_at).second;
        hints.push_back(
            {map.editor.position(end), block_name(index, static_cast<std::size_t>(block - index.blocks.begin()))});
    }
    return hints;
}
