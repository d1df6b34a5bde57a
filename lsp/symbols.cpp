// What the outline of blocks gives an editor: document symbols, folding
// ranges, and hover with a block's generated definition.
#include "lsp/features.h"

#include "lsp/outline.h"

namespace {

// An editor's outline shows no more than this usefully; a document of a
// million blocks would otherwise cost seconds and hundreds of megabytes.
constexpr std::size_t max_symbols = 10000;

json symbol_of(const document_view& view, const outline& blocks, std::size_t index, std::size_t& budget) {
    --budget;
    const outline_block& block = blocks.blocks[index];
    std::size_t end = block.close_at == outline_block::npos ? view.whole_text.size() : view.line_around(block.close_at).second;
    auto [opener_start, opener_end] = view.line_around(block.opener_at);
    json children = json::array();
    for (std::size_t child : block.children)
        if (budget > 0) children.push_back(symbol_of(view, blocks, child, budget));
    return {{"name", block.name.empty() ? std::string("(empty name)") : block.name},
            {"detail", block.opener},
            {"kind", block.level == 0 ? 12 : 2},  // a function, or a module for a nested block
            {"range", view.range(opener_start, end)},
            {"selectionRange", view.range(opener_start, opener_end)},
            {"children", children}};
}

}  // namespace

json document_symbols(lsp_server& server, const json& params) {
    const lsp_document& document = document_of(server.documents, params);
    document_view view(document.text, server.encoding);
    outline blocks = outline_of(document.text, false);
    json symbols = json::array();
    std::size_t budget = max_symbols, shown = 0;
    for (std::size_t function : blocks.functions) {
        if (budget == 0) break;
        symbols.push_back(symbol_of(view, blocks, function, budget));
        ++shown;
    }
    // The last says what is left out, where the editor shows the outline.
    if (shown < blocks.functions.size()) {
        json end = view.range(view.whole_text.size(), view.whole_text.size());
        symbols.push_back({{"name", std::to_string(blocks.functions.size() - shown) + " more functions not shown"},
                           {"kind", 15},  // a string: a note, not a block
                           {"range", end},
                           {"selectionRange", end}});
    }
    return symbols;
}

json folding_ranges(lsp_server& server, const json& params) {
    const lsp_document& document = document_of(server.documents, params);
    document_view view(document.text, server.encoding);
    json ranges = json::array();
    for (const outline_block& block : outline_of(document.text, false).blocks)
        if (block.close_at != outline_block::npos && ranges.size() < max_symbols)
            ranges.push_back({{"startLine", view.position(block.opener_at)["line"]},
                              {"endLine", view.position(block.close_at)["line"]}});
    return ranges;
}

json hover(lsp_server& server, const json& params) {
    const lsp_document& document = document_of(server.documents, params);
    document_view view(document.text, server.encoding);
    std::size_t line_start = view.line_around(view.offset(params.at("position"))).first;
    for (const outline_block& block : outline_of(document.text).blocks) {
        if (line_start != block.opener_at && line_start != block.brace_at && line_start != block.close_at) continue;
        std::string text = "Block `" + block.name + "`, the console variable `" + block.name + "`";
        text += block.close_at == outline_block::npos ? " (the block never closes)"
                                                      : ":\n\n```\n" + definition_lines(block) + "\n```";
        auto [start, end] = view.line_around(line_start);
        return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", view.range(start, end)}};
    }
    return nullptr;
}
