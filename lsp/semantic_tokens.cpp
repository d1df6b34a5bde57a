// Semantic tokens: the keywords, the functions' names where they are
// defined, the calls of functions and of other variables, and comments, as
// the translator reads them.
#include <unordered_set>

#include "lsp/analysis.h"
#include "lsp/features.h"

// Built when asked, not before the program starts: nothing is allocated
// before main, where a failure could not be said.
std::vector<std::string> token_types() { return {"keyword", "function", "variable", "comment"}; }
std::vector<std::string> token_modifiers() { return {"declaration"}; }

namespace {

enum token_type : std::uint32_t { keyword_type, function_type, variable_type, comment_type };

}  // namespace

semantic_tokens semantic_tokens_full(lsp_server& server, const document_params& params) {
    lsp_document& document = document_of(server.documents, params.text_document.uri);
    const source_map& map = analysis_of(document, server.encoding).map;
    const script_index& index = names_of(document, server.encoding);
    // A call is of a function where one of the workspace's is named so.
    std::unordered_set<std::string_view> functions;
    for (const workspace_document& script : workspace_documents(server))
        for (const indexed_function& function : names_of(script.document, server.encoding).functions) {
            functions.insert(function.name);
            functions.insert(function.raw_name);
        }
    semantic_tokens tokens;
    std::string_view source = map.source();
    lsp_position last{0, 0};
    for (const indexed_token& token : index.tokens) {
        lsp_position start = map.position(token.at), end = map.position(token.at + token.size);
        if (end.line != start.line || end.character <= start.character) continue;
        std::uint32_t type = keyword_type, modifiers = 0;
        switch (token.kind) {
        case token_kind::keyword: type = keyword_type; break;
        case token_kind::function: type = function_type, modifiers = 1; break;
        case token_kind::call:
            type = functions.contains(source.substr(token.at, token.size)) ? function_type : variable_type;
            break;
        case token_kind::comment: type = comment_type; break;
        }
        std::size_t line_delta = start.line - last.line;
        std::size_t start_delta = line_delta == 0 ? start.character - last.character : start.character;
        for (std::size_t number :
             {line_delta, start_delta, end.character - start.character, std::size_t{type}, std::size_t{modifiers}})
            tokens.data.push_back(static_cast<std::uint32_t>(number));
        last = start;
    }
    return tokens;
}
