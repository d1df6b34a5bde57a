// What the outline of blocks gives an editor: document symbols, folding
// ranges, and hover with a block's generated definition.
#include "lsp/features.h"

#include "lsp/analysis.h"
#include "syntax/diagnostics.h"

namespace {

// An editor's outline shows no more than this usefully; a document of a
// million blocks would otherwise cost seconds and hundreds of megabytes.
constexpr std::size_t max_symbols = 10000;

// The outline's places are the source's: each goes through the map.
document_symbol symbol_of(const source_map& map, const outline& blocks, std::size_t index, std::size_t& budget) {
    --budget;
    const document_view& view = map.editor;
    const outline_block& block = blocks.blocks[index];
    std::size_t end =
        block.close_at == outline_block::npos ? view.whole_text.size() : map.line_around(block.close_at).second;
    auto [opener_start, opener_end] = map.line_around(block.opener_at);
    std::vector<document_symbol> children;
    for (std::size_t child : block.children)
        if (budget > 0) children.push_back(symbol_of(map, blocks, child, budget));
    return {block.name.empty() ? format_message<diag::lsp_empty_name>() : block.name,
            block.opener,
            block.level == 0 ? symbol_kind::function : symbol_kind::module,  // a nested block is a module
            view.range(opener_start, end),
            view.range(opener_start, opener_end),
            std::move(children)};
}

}  // namespace

std::vector<document_symbol> document_symbols(lsp_server& server, const document_params& params) {
    lsp_document& document = document_of(server.documents, params.text_document.uri);
    const outline& blocks = blocks_of(document, server.encoding);
    const source_map& map = analysis_of(document, server.encoding).map;
    const document_view& view = map.editor;
    std::vector<document_symbol> symbols;
    std::size_t budget = max_symbols, shown = 0;
    for (std::size_t function : blocks.functions) {
        if (budget == 0) break;
        symbols.push_back(symbol_of(map, blocks, function, budget));
        ++shown;
    }
    // The last says what is left out, where the editor shows the outline:
    // a string, a note rather than a block.
    lsp_range end = view.range(view.whole_text.size(), view.whole_text.size());
    if (shown < blocks.functions.size())
        symbols.push_back({format_message<diag::lsp_more_functions>(blocks.functions.size() - shown), std::nullopt,
                           symbol_kind::string, end, end, std::nullopt});
    if (blocks.cut_short)
        symbols.push_back(
            {format_message<diag::lsp_blocks_too_deep>(), std::nullopt, symbol_kind::string, end, end, std::nullopt});
    return symbols;
}

std::vector<folding_range> folding_ranges(lsp_server& server, const document_params& params) {
    lsp_document& document = document_of(server.documents, params.text_document.uri);
    const source_map& map = analysis_of(document, server.encoding).map;
    std::vector<folding_range> ranges;
    for (const outline_block& block : blocks_of(document, server.encoding).blocks)
        if (block.close_at != outline_block::npos && ranges.size() < max_symbols)
            ranges.push_back({map.position(block.opener_at).line, map.position(block.close_at).line});
    return ranges;
}

std::optional<hover_result> hover(lsp_server& server, const text_document_position_params& params) {
    lsp_document& document = document_of(server.documents, params.text_document.uri);
    const source_map& map = analysis_of(document, server.encoding).map;
    const document_view& view = map.editor;
    std::size_t line_start = view.line_around(view.offset(params.position)).first;
    auto on_line = [&](std::size_t at) { return at != outline_block::npos && map.editor_offset(at) == line_start; };
    for (const outline_block& block : blocks_of(document, server.encoding).blocks) {
        if (!on_line(block.opener_at) && !on_line(block.brace_at) && !on_line(block.close_at)) continue;
        // The definition is console lines, not script: marked as plain text,
        // so that no editor or page highlights it as the document's language.
        bool never_closes = block.close_at == outline_block::npos;
        std::string text = format_message<diag::lsp_block_hover>(block.name, never_closes);
        if (!never_closes) text += "\n\n```plaintext\n" + definition_lines(block) + "\n```";
        auto [start, end] = view.line_around(line_start);
        return hover_result{{"markdown", text}, view.range(start, end)};
    }
    return std::nullopt;
}
