// The programs as the playground page runs them, compiled to WebAssembly:
// the translator, the checker and the formatter on files of the in-memory
// file system, and the language server on messages. The page's worker calls
// these through the module's exports; every answer is a JSON text that
// stays valid until the next call.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/check_command.h"
#include "commands/fmt_command.h"
#include "lsp/outline.h"
#include "lsp/server.h"
#include "commands/translate_command.h"
#include "platform/platform.h"
#include "syntax/keywords.h"
#include "syntax/source_lines.h"

// The page's one script lies in no folder of scripts: no walk of folders,
// so that the standard library's stays out of the module.
namespace platform {
folder_files files_under(const std::string&, std::string_view, std::size_t) { return {}; }
}  // namespace platform

namespace {

std::string answer;

// A stream that collects what is written to it.
struct captured_stream {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);

    std::string text() {
        std::fflush(file);
        return std::string(data, size);
    }
    ~captured_stream() {
        std::fclose(file);
        std::free(data);
    }
};

int run(const std::string& program, const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (program == "blockcfg") return run_blockcfg(args, err);
    // The page has no settings files to find: none is looked for, and the
    // module carries no TOML reader.
    if (program == "blockcfg-check") return run_blockcfg_check(args, {out, err, false, true, true, nullptr});
    if (program == "blockcfg-fmt") {
        std::FILE* none = std::fopen("/dev/null", "r");
        int status = run_blockcfg_fmt(args, {none, out, err});
        std::fclose(none);
        return status;
    }
    std::fprintf(err, "no program %s\n", program.c_str());
    return 2;
}

// The line of the source that holds the offset `at`, from 0.
long line_of(const line_index& lines, std::size_t at) { return static_cast<long>(line_at(lines, at)) - 1; }

// The source lines of one block's definition sequence, line by line: its
// "zero" line stands for the line that opens the block, each append line
// for its statement (a conditional or a loop for its own line), the
// unescape line for the closing "}", the empty line for none.
void definition_sources(const outline& blocks, const outline_block& block, const line_index& lines,
                        std::string_view text, nlohmann::json& out) {
    out.push_back(line_of(lines, block.opener_at));
    std::vector<long> controls;
    for (std::size_t child : block.children)
        if (blocks.blocks[child].opener != else_keyword)
            controls.push_back(line_of(lines, blocks.blocks[child].opener_at));
    std::size_t control = 0;
    statement_reader reader{block.statements};
    for (std::size_t i = 0; i < block.statements.count; ++i) {
        listed_statement statement = reader.next();
        if (statement.built)
            out.push_back(control < controls.size() ? controls[control++] : -1);
        else
            out.push_back(line_of(lines, static_cast<std::size_t>(statement.text.data() - text.data())));
    }
    out.push_back(line_of(lines, block.close_at));
    out.push_back(-1);
}

// Every block of a function, its own included, in the order they close,
// which is the order their definitions stand in its file.
std::vector<std::size_t> closed_blocks(const outline& blocks, std::size_t function) {
    std::vector<std::size_t> found, pending{function};
    while (!pending.empty()) {
        std::size_t at = pending.back();
        pending.pop_back();
        if (blocks.blocks[at].close_at != outline_block::npos) found.push_back(at);
        pending.insert(pending.end(), blocks.blocks[at].children.begin(), blocks.blocks[at].children.end());
    }
    std::sort(found.begin(), found.end(),
              [&](std::size_t a, std::size_t b) { return blocks.blocks[a].close_at < blocks.blocks[b].close_at; });
    return found;
}

}  // namespace

extern "C" {

// {"program": "blockcfg", "args": [...]} in; {"status", "stdout", "stderr"} out.
const char* playground_run(const char* request) {
    nlohmann::json asked = nlohmann::json::parse(request, nullptr, false);
    captured_stream out, err;
    int status = 2;
    if (asked.is_object() && asked.contains("program") && asked.contains("args"))
        status =
            run(asked["program"].get<std::string>(), asked["args"].get<std::vector<std::string>>(), out.file, err.file);
    answer = nlohmann::json{{"status", status}, {"stdout", out.text()}, {"stderr", err.text()}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}

// One message body in; the JSON array of the bodies the server answers.
const char* playground_lsp(const char* body) {
    static lsp_server server;
    nlohmann::json replies = nlohmann::json::array();
    for (const std::string& reply : handle_message(server, body)) replies.push_back(nlohmann::json::parse(reply));
    answer = replies.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}

// {"source": script} in; where each line of its translation comes from out: for each
// function, in the order the translator reaches them, its name as its file
// has it, the line of its header (which its index line stands for) and the
// source line of each line of its function file, -1 for none. The blocks
// the translator never closed write nothing; a script nested too deep to
// outline gets no functions.
const char* playground_lines(const char* request) {
    nlohmann::json asked = nlohmann::json::parse(request, nullptr, false);
    std::string script = asked.is_object() && asked["source"].is_string() ? asked["source"].get<std::string>() : "";
    std::string_view text(script);
    outline blocks = outline_of(text);
    line_index lines = index_lines(text);
    nlohmann::json functions = nlohmann::json::array();
    for (std::size_t function : blocks.cut_short ? std::vector<std::size_t>{} : blocks.functions) {
        nlohmann::json sources = nlohmann::json::array();
        for (std::size_t block : closed_blocks(blocks, function))
            definition_sources(blocks, blocks.blocks[block], lines, text, sources);
        functions.push_back({{"name", blocks.blocks[function].name},
                             {"header", line_of(lines, blocks.blocks[function].opener_at)},
                             {"lines", std::move(sources)}});
    }
    answer = nlohmann::json{{"functions", std::move(functions)}}.dump(-1, ' ', false,
                                                                      nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}

}  // extern "C"
