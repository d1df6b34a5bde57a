// The language server in-process: framing, the protocol's error answers,
// incremental changes in each position encoding, and what each request
// answers. The end-to-end test with a real client is tests/lsp/.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <set>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "check/checker.h"
#include "commands/lsp_command.h"
#include "format/formatter.h"
#include "tests/fix_cases.h"
#include "tests/lsp_client.h"
#include "tests/random_sources.h"
#include "tests/test_files.h"
#include "lsp/transport.h"
#include "lsp/outline.h"
#include "lsp/protocol_json.h"
#include "lsp/protocol_text.h"
#include "lsp/features.h"
#include "lsp/positions.h"
#include "lsp/analysis.h"
#include "lsp/server.h"

using json = nlohmann::json;

namespace {

using lsp_client::initialized;
using lsp_client::position;
using lsp_client::request;
using lsp_client::send;

const std::string uri = "file:///demo.src";

json open(lsp_server& server, const std::string& text) {
    std::vector<json> replies = send(
        server,
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params", {{"textDocument", {{"uri", uri}, {"languageId", "blockcfg"}, {"version", 1}, {"text", text}}}}}});
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? json() : replies[0]["params"]["diagnostics"];
}

json change(lsp_server& server, std::size_t line, std::size_t from, std::size_t to, const std::string& text) {
    json range = {{"start", position(line, from)}, {"end", position(line, to)}};
    json one_change = {{"range", range}, {"text", text}};
    json params = {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", json::array({one_change})}};
    std::vector<json> replies =
        send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"}, {"params", params}});
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? json() : replies[0]["params"]["diagnostics"];
}

TEST(lsp_framing, frames_are_read_whole_and_bad_ones_dropped) {
    frame_reader reader;
    std::string body, error;
    reader.pending = "Content-Length: 2\r\n\r\n{}Content-Le";
    EXPECT_EQ(next_frame(reader, body, error), frame_status::message);
    EXPECT_EQ(body, "{}");
    EXPECT_EQ(next_frame(reader, body, error), frame_status::need_more);
    reader.pending += "ngth: x\r\n\r\nContent-Length: 99999999999\r\n\r\nabc";
    EXPECT_EQ(next_frame(reader, body, error), frame_status::bad_frame);
    EXPECT_EQ(next_frame(reader, body, error), frame_status::bad_frame);  // too large: refused at once
    EXPECT_EQ(next_frame(reader, body, error), frame_status::need_more);
    // What it declared is not waited for: the next header is read.
    reader.pending += std::string(100000, 'x') + "Content-Length: 2\r\n\r\n[]";
    EXPECT_EQ(next_frame(reader, body, error), frame_status::message);
    EXPECT_EQ(body, "[]");
    EXPECT_EQ(reader.pending, "");
    EXPECT_EQ(frame("{}"), "Content-Length: 2\r\n\r\n{}");
}

// Header lines that end in LF alone, as some clients write them, are read
// as the CR LF ones are: such a message is answered, not waited on forever.
TEST(lsp_framing, header_lines_may_end_in_lf_alone) {
    for (std::string header : {"Content-Length: 2\n\n", "Content-Type: x\nContent-Length: 2\n\n",
                               "Content-Length: 2\r\n\n", "Content-Length: 2\n\r\n"}) {
        frame_reader reader;
        reader.pending = header + "{}" + "Content-Length: 2\r\n\r\n[]";
        std::string body, error;
        EXPECT_EQ(next_frame(reader, body, error), frame_status::message) << header;
        EXPECT_EQ(body, "{}") << header;
        EXPECT_EQ(next_frame(reader, body, error), frame_status::message) << header;
        EXPECT_EQ(body, "[]") << header;
    }
}

// The edits of one didChange, applied as a run or one in place, give what
// applying them one by one gives, line starts included: top down, bottom up, in no order, across CR LF, lone CRs,
// non-ASCII text and positions past a line's end, in every encoding.
TEST(lsp_changes, a_run_of_edits_applies_as_the_edits_one_by_one) {
    std::mt19937 random(test_seed(20261225));
    const std::vector<std::string> pieces = {"a", "bc", "\n", "\r\n", "\r", "\xC3\xA9", "\xF0\x9F\x98\x80", " ", ""};
    auto any_text = [&](int most) {
        std::string text;
        for (int n = static_cast<int>(random() % static_cast<unsigned>(most)); n > 0; --n)
            text += pieces[random() % pieces.size()];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        position_encoding encoding = static_cast<position_encoding>(round % 3);
        std::string start = any_text(40);
        std::vector<text_document_content_change> changes;
        std::string expected = start;
        int order = static_cast<int>(random() % 3);  // top down, bottom up, any
        std::size_t line = order == 1 ? 12 : 0;
        for (int n = static_cast<int>(random() % 6) + 1; n > 0; --n) {
            if (order == 0) line += random() % 3;
            if (order == 1) line -= std::min<std::size_t>(line, random() % 3);
            if (order == 2) line = random() % 12;
            lsp_position from{line, random() % 6}, to{line + random() % 2, random() % 6};
            if (to.line == from.line && to.character < from.character) std::swap(from, to);
            text_document_content_change change{lsp_range{from, to}, any_text(4)};
            // The reference: each edit on its own, against a fresh reading.
            std::vector<std::size_t> starts = protocol_line_starts(expected);
            std::size_t a = offset_of(expected, starts, {from.line, from.character}, encoding);
            std::size_t b = offset_of(expected, starts, {to.line, to.character}, encoding);
            if (b < a) std::swap(a, b);
            expected.replace(a, b - a, change.text);
            changes.push_back(change);
        }
        lsp_document document{start, 1};
        if (round % 2) index_text(document);  // one edit is then made in place
        apply_changes(document, encoding, changes);
        ASSERT_EQ(document.text, expected) << "round " << round;
        ASSERT_EQ(*document.lines, protocol_line_starts(expected)) << "round " << round;
        ASSERT_EQ(document.input_end, input_end(expected)) << "round " << round;
    }
}

// A didChange is taken whole or not at all, and ten thousand edits in one
// are taken; a body whose values would take many times its size once
// parsed (`[{},{},...]`, `[0,0,...]`, `["x",...]`) is refused before it
// is parsed.
TEST(lsp_changes, are_whole_and_bodies_are_held_to_their_size) {
    lsp_server server = initialized();
    open(server, "function f\n{\n  say hi\n}\n");
    json good = {{"range", {{"start", position(2, 2)}, {"end", position(2, 5)}}}, {"text", "echo"}};
    json bad = {{"range", {{"start", position(2, 2)}, {"end", position(2, 5)}}}, {"text", 5}};
    send(server, {{"jsonrpc", "2.0"},
                  {"method", "textDocument/didChange"},
                  {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {good, bad}}}}});
    EXPECT_EQ(server.documents[uri].text, "function f\n{\n  say hi\n}\n");

    std::string text;
    for (int i = 0; i < 10000; ++i) text += "  say hi\n";
    open(server, "function f\n{\n" + text + "}\n");
    json edits = json::array();
    for (std::size_t line = 2; line < 10002; ++line)
        edits.push_back({{"range", {{"start", position(line, 2)}, {"end", position(line, 5)}}}, {"text", "echo"}});
    send(server, {{"jsonrpc", "2.0"},
                  {"method", "textDocument/didChange"},
                  {"params", {{"textDocument", {{"uri", uri}, {"version", 3}}}, {"contentChanges", edits}}}});
    EXPECT_EQ(server.documents[uri].text.find("say"), std::string::npos);

    // Every shape of many small values: containers, numbers, strings, and
    // mixes. ("true," is five bytes for a value of about thirty: parsed.)
    for (std::string_view value : {"{}", "[]", "0", "\"x\"", "[0,1]", "{\"k\":0}"}) {
        std::string values = "[";
        for (int i = 0; i < 300000; ++i) values.append(value).append(",");
        values.append(value).append("]");
        std::vector<std::string> replies = handle_message(server, values);
        ASSERT_EQ(replies.size(), 1u) << value;
        EXPECT_NE(replies[0].find("too many values for its size"), std::string::npos) << value << replies[0];
    }
}

// The outline and the folding are written as JSON text straight from
// their structs: byte for byte what the JSON library writes of them, on
// random scripts and on lines with quotes, backslashes, control bytes and
// letters beyond ASCII.
TEST(lsp_outline, written_as_text_exactly_as_the_json_library_writes_it) {
    std::mt19937 random(41);
    std::vector<std::string> texts = {
        "function \"q\"\\\n{\n  sp_sc_flow_if \"$a\" == \"\\\"\t\x01\"\n  {\n  }\n}\n",
        "function \xc3\xa9t\xc3\xa9\n{\n  sp_sc_flow_while x\xe2\x82\xac\x7f\n  {\n  }\n}\n",
        "function open\n{\n  sp_sc_flow_if a\n  {\n", ""};
    for (int i = 0; i < 100; ++i) texts.push_back(random_source(random, i % 2 == 0));
    for (const std::string& text : texts) {
        lsp_server server = initialized();
        send(server,
             {{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params",
               {{"textDocument", {{"uri", uri}, {"languageId", "blockcfg"}, {"version", 1}, {"text", text}}}}}});
        document_params params;
        params.text_document.uri = uri;
        auto library = [](const auto& value) {
            return json(value).dump(-1, ' ', false, json::error_handler_t::replace);
        };
        std::vector<document_symbol> symbols = document_symbols(server, params);
        std::vector<folding_range> ranges = folding_ranges(server, params);
        std::string written;
        write_json(written, symbols);
        EXPECT_EQ(written, library(symbols)) << text;
        written.clear();
        write_json(written, ranges);
        EXPECT_EQ(written, library(ranges)) << text;
    }
}

// A block's name grows with its depth: the outline of long chains of
// nested conditionals is kept within a multiple of the document, and says
// that blocks were left out.
TEST(lsp_outline, of_deep_nesting_stays_within_the_documents_size) {
    std::string text;
    for (int chain = 0; chain < 10; ++chain) {
        text += "function f" + std::to_string(chain) + "\n{\n";
        for (int d = 0; d < 998; ++d) text += "sp_sc_flow_if a\n{\n";
        for (int d = 0; d < 998; ++d) text += "}\n";
        text += "}\n";
    }
    outline blocks = outline_of(text);
    std::size_t kept = 0;
    for (const outline_block& block : blocks.blocks) kept += block.name.size() + block.opener.size();
    EXPECT_TRUE(blocks.cut_short);
    EXPECT_LE(kept, 16 * text.size() + (1u << 20));
    lsp_server server = initialized();
    send(server,
         {{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params", {{"textDocument", {{"uri", uri}, {"languageId", "blockcfg"}, {"version", 1}, {"text", text}}}}}});
    json symbols = request(server, 1, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    EXPECT_EQ(symbols.back()["name"], "blocks nested too deep to show are left out");
    // A written script is whole.
    EXPECT_FALSE(outline_of("function f\n{\n  sp_sc_flow_if a\n  {\n  }\n}\n").cut_short);
}

// After a frame it cannot read, the reader goes on at the next
// Content-Length header, so that the requests after it are answered.
TEST(lsp_framing, a_bad_frame_costs_only_itself) {
    const std::string good = "Content-Length: 2\r\n\r\n{}";
    for (std::string bad : {"Content-Lenght: 2\r\n\r\n{}", "Content-Length: -2\r\n\r\n{}", "garbage\r\n\r\n"}) {
        frame_reader reader;
        reader.pending = bad + good + good;
        std::string body, error;
        int messages = 0, errors = 0;
        for (frame_status status; (status = next_frame(reader, body, error)) != frame_status::need_more;)
            (status == frame_status::message ? messages : errors) += 1;
        EXPECT_EQ(messages, 2) << bad;
        EXPECT_EQ(errors, 1) << bad;
    }
}

TEST(lsp_errors, hostile_messages_are_refused_and_the_session_goes_on) {
    lsp_server server = initialized();
    std::string deep = R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":)";
    deep += std::string(150000, '[') + std::string(150000, ']') + "}";
    std::vector<std::string> replies = handle_message(server, deep);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(json::parse(replies[0])["error"]["code"], -32700);

    open(server, "function f\n{\n}\n");
    json huge = 1e300;
    EXPECT_EQ(
        request(server, 2, "textDocument/hover",
                {{"textDocument", {{"uri", uri}}}, {"position", {{"line", huge}, {"character", 0}}}})["error"]["code"],
        -32602);
    EXPECT_EQ(request(server, 3, "textDocument/formatting",
                      {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", huge}}}})["error"]["code"],
              -32602);
    EXPECT_EQ(
        request(server, 4, "textDocument/hover",
                {{"textDocument", {{"uri", uri}}}, {"position", {{"line", -1}, {"character", 0}}}})["error"]["code"],
        -32602);
    // A didOpen without its text, or with a version out of range, opens nothing.
    for (json item :
         {json{{"uri", "file:///b.src"}}, json{{"uri", "file:///b.src"}, {"text", ""}, {"version", huge}}}) {
        EXPECT_TRUE(
            send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"}, {"params", {{"textDocument", item}}}})
                .empty());
        EXPECT_FALSE(server.documents.contains("file:///b.src"));
    }
    EXPECT_EQ(request(server, 5, "initialize", {{"capabilities", json::object()}})["error"]["code"], -32600);
    EXPECT_TRUE(
        request(server, 6, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}).contains("result"));
}

// A document of many mistakes publishes a few thousand, the last saying how
// many more there are, and always the error where the translator stops.
TEST(lsp_sync, diagnostics_are_published_up_to_a_limit) {
    lsp_server server = initialized();
    std::string text = "function f\n{\n";
    for (int i = 0; i < 3000; ++i) text += "  {\n";
    json diagnostics = open(server, text);
    ASSERT_EQ(diagnostics.size(), 2002u);
    EXPECT_EQ(diagnostics[2000]["code"], "unterminated-block");
    EXPECT_EQ(diagnostics[2001]["severity"], 3);
    EXPECT_EQ(diagnostics[2001]["message"], "1000 more warnings are not shown; blockcfg-check lists them all");
}

TEST(lsp_requests, the_outline_of_a_huge_document_is_cut_with_a_note) {
    lsp_server server = initialized();
    std::string text;
    for (int i = 0; i < 10005; ++i) text += "function f" + std::to_string(i) + "\n{\n}\n";
    open(server, text);
    json symbols = request(server, 1, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    ASSERT_EQ(symbols.size(), 10001u);
    EXPECT_EQ(symbols[9999]["name"], "f9999");
    EXPECT_EQ(symbols[10000]["name"], "5 more functions not shown");
}

TEST(lsp_errors, each_bad_message_costs_one_error_response) {
    lsp_server server;
    struct error_case {
        std::string body;
        int code;
    };
    const error_case cases[] = {
        {"{not json", -32700},
        {"[1,2]", -32600},
        {R"({"jsonrpc":"2.0","id":1,"method":7})", -32600},
        {R"({"jsonrpc":"1.0","id":1,"method":"initialize"})", -32600},
        {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})", -32002},
        {R"({"jsonrpc":"2.0","id":1,"method":"no/such/method"})", -32601},
    };
    for (const error_case& c : cases) {
        std::vector<std::string> replies = handle_message(server, c.body);
        ASSERT_EQ(replies.size(), 1u) << c.body;
        EXPECT_EQ(json::parse(replies[0])["error"]["code"], c.code) << c.body;
    }
    // A refusal names the field that is missing or wrong, as a typed
    // reader does, never the JSON library's internals.
    lsp_server ready = initialized();
    json document = {{"uri", uri}};
    const std::pair<json, std::string> wrong_params[] = {
        {{{"textDocument", document}}, "Invalid params: missing field 'position'"},
        {{{"textDocument", {{"uri", 5}}}}, "Invalid params: field 'uri' must be a string"},
        {{{"textDocument", "a.src"}, {"position", {{"line", 0}, {"character", 0}}}},
         "Invalid params: field 'textDocument' must be an object"},
        {{{"textDocument", document}, {"position", {{"line", 0}}}}, "Invalid params: missing field 'character'"},
        {json::array({1, 2}), "Invalid params: the parameters must be an object"},
    };
    for (const auto& [params, message] : wrong_params) {
        json reply = request(ready, 3, "textDocument/hover", params);
        EXPECT_EQ(reply["error"]["code"], -32602) << params;
        EXPECT_EQ(reply["error"]["message"], message) << params;
    }
    EXPECT_EQ(request(ready, 4, "textDocument/codeAction",
                      {{"textDocument", document},
                       {"range", {{"start", {{"line", 0}, {"character", 0}}}}}})["error"]["message"],
              "Invalid params: missing field 'end'");
    EXPECT_TRUE(handle_message(ready, R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":1}})").empty());
}

// The method table is the one list of the server's features: initialize
// announces its capabilities, and every place that tells a writer what the
// server does names each feature, so that a forgotten one fails here. (The
// end-to-end test, tests/lsp/server.test.js, fails where a capability is
// exercised by none of its tests.)
// The server checks what the command line checks, the names of the
// function files the document's file gives included.
TEST(lsp_diagnostics, a_function_file_name_too_long_is_reported) {
    lsp_server server = initialized();
    json published = open(server, "function " + std::string(300, 'n') + "\n{\n}\n");
    ASSERT_EQ(published.size(), 1u) << published.dump();
    EXPECT_EQ(published[0]["code"], "long-file-name");
}

TEST(lsp_features, every_place_names_every_feature_of_the_table) {
    std::set<std::string> expected{"positionEncoding"};
    for (const server_feature& f : server_features()) expected.insert(std::string(f.capability));
    std::set<std::string> announced;
    lsp_server server;
    json answer = request(server, 0, "initialize", {{"capabilities", json::object()}})["result"];
    for (const auto& [capability, options] : answer["capabilities"].items()) announced.insert(capability);
    EXPECT_EQ(announced, expected);

    captured help = capture([](std::FILE* out, std::FILE* err) { return run_blockcfg_lsp({"--help"}, out, err); });
    std::string help_text = help.out;
    std::replace(help_text.begin(), help_text.end(), '\n', ' ');
    std::string package = json::parse(read_file(SOURCE_DIR "/editors/vscode/package.json"))["description"];
    // The man page's and the README's lists, as one line each.
    auto flat = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    std::string page = flat(read_file(SOURCE_DIR "/man/blockcfg-lsp.1.in"));
    std::string readme = flat(read_file(SOURCE_DIR "/README.md"));
    readme = readme.substr(readme.find("### The language server"));
    std::string playground = read_file(SOURCE_DIR "/web/src/main.js");
    // What the playground leaves out, and why.
    const std::set<std::string_view> not_in_playground = {
        "textDocument/foldingRange",     // the editor folds by indentation, which the formatter keeps
        "textDocument/rangeFormatting",  // Format formats the whole script
        "workspace/executeCommand",      // the page runs the translator itself on every change
        "textDocument/didSave",          // nor saves nor closes its one document
        "textDocument/didClose",
        // The page colours with the editors' TextMate grammar, which reads
        // the same lines; it holds one script, whose symbols the outline lists.
        "textDocument/semanticTokens/full",
        "workspace/symbol",
    };
    for (const server_feature& f : server_features()) {
        if (!f.feature.empty()) {
            EXPECT_NE(help_text.find(f.feature), std::string::npos) << "blockcfg-lsp --help: " << f.feature;
            EXPECT_NE(package.find(f.feature), std::string::npos) << "the VS Code package: " << f.feature;
            EXPECT_NE(page.find(f.feature), std::string::npos) << "man/blockcfg-lsp.1.in: " << f.feature;
            EXPECT_NE(readme.find(f.feature), std::string::npos) << "README.md's language server: " << f.feature;
        }
        if (not_in_playground.contains(f.method)) continue;
        EXPECT_NE(playground.find("'" + std::string(f.method) + "'"), std::string::npos)
            << "web/src/main.js does not use " << f.method;
    }
}

TEST(lsp_lifecycle, shutdown_then_exit) {
    lsp_server server = initialized();
    EXPECT_TRUE(request(server, 1, "shutdown", nullptr)["result"].is_null());
    EXPECT_EQ(request(server, 2, "textDocument/hover", json::object())["error"]["code"], -32600);
    send(server, {{"jsonrpc", "2.0"}, {"method", "exit"}});
    EXPECT_TRUE(server.exited);
}

TEST(lsp_positions, characters_count_in_the_negotiated_unit) {
    std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z\r\nb\rc";  // a, e-acute, an emoji, z; CR LF; CR
    std::vector<std::size_t> starts = protocol_line_starts(text);
    ASSERT_EQ(starts.size(), 3u);
    std::size_t z = 7;
    EXPECT_EQ(position_of(text, starts, z, position_encoding::utf8).character, 7u);
    EXPECT_EQ(position_of(text, starts, z, position_encoding::utf16).character, 4u);
    EXPECT_EQ(position_of(text, starts, z, position_encoding::utf32).character, 3u);
    EXPECT_EQ(offset_of(text, starts, {0, 4}, position_encoding::utf16), z);
    EXPECT_EQ(offset_of(text, starts, {2, 0}, position_encoding::utf16), text.size() - 1);
    EXPECT_EQ(offset_of(text, starts, {0, 99}, position_encoding::utf16), 8u);  // past the end: at it
}

TEST(lsp_sync, incremental_changes_update_the_diagnostics) {
    for (const char* encoding : {"utf-16", "utf-8"}) {
        lsp_server server = initialized({{"general", {{"positionEncodings", {encoding}}}}});
        // A character outside the basic plane stands before the second edit.
        json diagnostics =
            open(server, "function f\n{\n  say \xF0\x9F\x98\x80 x\n  sp_sc_flow_if\tready\n  {\n  }\n}\n");
        ASSERT_EQ(diagnostics.size(), 2u) << encoding;
        EXPECT_EQ(diagnostics[0]["code"], "keyword-space");
        EXPECT_EQ(diagnostics[0]["range"]["start"], position(3, 2));
        EXPECT_EQ(diagnostics[1]["code"], "unknown-line");
        // The tab becomes a space; then the space after the emoji breaks the line.
        EXPECT_EQ(change(server, 3, 15, 16, " ").size(), 0u) << encoding;
        std::size_t after_emoji = std::string(encoding) == "utf-8" ? 10 : 8;
        json broken = change(server, 2, after_emoji, after_emoji + 1, "\n  sp_sc_flow_while\t");
        ASSERT_EQ(broken.size(), 1u) << encoding << ": " << server.documents[uri].text;
        EXPECT_EQ(broken[0]["code"], "keyword-space");
        EXPECT_EQ(broken[0]["range"]["start"], position(3, 2));
        EXPECT_EQ(server.documents[uri].text,
                  "function f\n{\n  say \xF0\x9F\x98\x80\n  sp_sc_flow_while\tx\n  sp_sc_flow_if ready\n  {\n  }\n}\n");
    }
}

TEST(lsp_requests, symbols_hover_folding_and_formatting) {
    lsp_server server = initialized();
    open(server,
         "function greet(who)\n{\n  sp_sc_flow_if ready\n  {\n  show yes\n  }\n  else\n  {\n    sp_sc_flow_while "
         "busy\n    {\n      wait\n    }\n  }\n}\n");
    json symbols = request(server, 1, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0]["name"], "greet");
    EXPECT_EQ(symbols[0]["children"][0]["name"], "greet_1");
    EXPECT_EQ(symbols[0]["children"][1]["name"], "greet_2");
    EXPECT_EQ(symbols[0]["children"][1]["children"][0]["name"], "greet_2_1");
    EXPECT_EQ(symbols[0]["children"][1]["children"][0]["detail"], "sp_sc_flow_while busy");

    json hover = request(server, 2, "textDocument/hover",
                         {{"textDocument", {{"uri", uri}}}, {"position", position(6, 3)}})["result"];
    EXPECT_EQ(hover["contents"]["value"],
              "Block `greet_2`, the console variable `greet_2`:\n\n```plaintext\nzero greet_2\n"
              "sp_sc_cvar_append greet_2 \"sp_sc_flow_while busy %22sp_sc_exec_cvar greet_2_1%22\"\n"
              "sp_sc_cvar_unescape greet_2 greet_2\n```");
    EXPECT_TRUE(request(server, 3, "textDocument/hover",
                        {{"textDocument", {{"uri", uri}}}, {"position", position(4, 3)}})["result"]
                    .is_null());

    json folds = request(server, 4, "textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}})["result"];
    ASSERT_EQ(folds.size(), 4u);
    EXPECT_EQ(folds[0], (json{{"startLine", 0}, {"endLine", 13}}));

    json edits =
        request(server, 5, "textDocument/formatting",
                {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}})["result"];
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0]["newText"], "    ");
    EXPECT_EQ(edits[0]["range"]["start"], position(4, 0));
    json none = request(server, 6, "textDocument/rangeFormatting",
                        {{"textDocument", {{"uri", uri}}},
                         {"range", {{"start", position(0, 0)}, {"end", position(2, 0)}}},
                         {"options", {{"tabSize", 2}, {"insertSpaces", true}}}})["result"];
    EXPECT_EQ(none.size(), 0u);
}

// Applies a quick fix's edits to the text (they never overlap).
std::string apply_edits(std::string text, const json& edits) {
    std::vector<json> sorted(edits.begin(), edits.end());
    // From the last to the first, since every range counts in the text as it was.
    auto start = [](const json& edit) {
        return std::pair{edit["range"]["start"]["line"].get<std::size_t>(),
                         edit["range"]["start"]["character"].get<std::size_t>()};
    };
    std::sort(sorted.begin(), sorted.end(), [&](const json& a, const json& b) { return start(a) > start(b); });
    for (const json& edit : sorted) {
        std::vector<std::size_t> starts = protocol_line_starts(text);
        auto at = [&](const json& p) {
            return offset_of(text, starts, {p["line"].get<std::size_t>(), p["character"].get<std::size_t>()},
                             position_encoding::utf16);
        };
        std::size_t from = at(edit["range"]["start"]), to = at(edit["range"]["end"]);
        text.replace(from, to - from, edit["newText"].get<std::string>());
    }
    return text;
}

// Each fix on its own, as the quick fix of its warning's line.
TEST(lsp_requests, each_quick_fix_removes_its_warning) {
    for (const fix_case& c : fix_cases) {
        lsp_server server = initialized();
        open(server, c.source);
        json actions = request(server, 1, "textDocument/codeAction",
                               {{"textDocument", {{"uri", uri}}},
                                {"range", {{"start", position(c.line, 0)}, {"end", position(c.line, 0)}}},
                                {"context", {{"diagnostics", json::array()}}}})["result"];
        ASSERT_GE(actions.size(), 1u) << c.name;  // the fix first, then perhaps the directive
        EXPECT_EQ(actions[0]["diagnostics"][0]["code"], c.warning) << c.name;
        EXPECT_EQ(apply_edits(c.source, actions[0]["edit"]["changes"][uri]), c.fixed) << c.name;
        EXPECT_EQ(actions[0]["isPreferred"], c.kind == applicability::certain) << c.name;
    }
    // Offered where --fix leaves it out, since the next brace then closes the
    // function and the last is refused: the writer decides.
    const std::string tabbed = "function f\n{\n  sp_sc_flow_if a\n  {\n    x\n\t}\n}\n}\n";
    lsp_server server = initialized();
    open(server, tabbed);
    json actions = request(
        server, 1, "textDocument/codeAction",
        {{"textDocument", {{"uri", uri}}}, {"range", {{"start", position(5, 0)}, {"end", position(5, 0)}}}})["result"];
    ASSERT_GE(actions.size(), 1u);
    EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "brace-statement");
}

// Every warning can be silenced on its line, by a directive above it;
// never before a '{' or an 'else', where a comment would change the reading.
TEST(lsp_requests, a_warning_can_be_disabled_on_its_line) {
    struct disable_case {
        std::string source;
        std::size_t line;
        std::string disabled;  // the text after the directive is inserted, or "" for no such action
    } cases[] = {
        {"function g\n{\n}\nfunction f\n{\n    g\n}\n", 5,
         "function g\n{\n}\nfunction f\n{\n    // blockcfg-check: disable=bare-call\n    g\n}\n"},
        {"function g\r\n{\r\n}\r\nfunction f\r\n{\r\n  g\r\n}\r\n", 5,
         "function g\r\n{\r\n}\r\nfunction f\r\n{\r\n  // blockcfg-check: disable=bare-call\r\n  g\r\n}\r\n"},
        {"function f\n{\n  sp_sc_flow_if a\n  {\n  }\n  elsewhere\n  {\n  }\n}\n", 5, ""},
        // Not between '}' and a tab-indented 'else' either, nor above the
        // first function, where a directive silences the whole file.
        {"function f\n{\n  sp_sc_flow_if a\n  {\n  }\n\telse\n  {\n  }\n}\n", 5, ""},
        {"function \"g\"\n{\n}\n", 0, ""},
        {"function f\n{\n}\nfunction \"g\"\n{\n}\n", 3,
         "function f\n{\n}\n// blockcfg-check: disable=escaped-name\nfunction \"g\"\n{\n}\n"},
    };
    for (const disable_case& c : cases) {
        lsp_server server = initialized();
        open(server, c.source);
        json actions = request(server, 1, "textDocument/codeAction",
                               {{"textDocument", {{"uri", uri}}},
                                {"range", {{"start", position(c.line, 0)}, {"end", position(c.line, 0)}}}})["result"];
        std::string disabled;
        for (const json& action : actions)
            if (action["title"].get<std::string>().starts_with("Disable ")) {
                EXPECT_FALSE(action["isPreferred"].get<bool>());
                disabled = apply_edits(c.source, action["edit"]["changes"][uri]);
                EXPECT_TRUE(check_source(source_from_text(disabled)).diagnostics.empty()) << disabled;
            }
        EXPECT_EQ(disabled, c.disabled);
    }
}

// Each diagnostic links to its anchor in the reference the client names,
// in what is published and in the quick fixes alike; without a reference,
// to none.
TEST(lsp_diagnostics, link_to_their_entry_in_the_reference) {
    std::string source = "function f\n{\n\tsp_sc_flow_if a\n}\n";
    lsp_server server;
    request(server, 0, "initialize",
            {{"capabilities", json::object()},
             {"initializationOptions", {{"diagnosticReference", "https://example.org/blockcfg/diagnostics.html"}}}});
    json published = open(server, source);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0]["code"], "tab-indent");
    EXPECT_EQ(published[0]["codeDescription"]["href"], "https://example.org/blockcfg/diagnostics.html#tab-indent");
    json actions = request(
        server, 1, "textDocument/codeAction",
        {{"textDocument", {{"uri", uri}}}, {"range", {{"start", position(2, 0)}, {"end", position(2, 0)}}}})["result"];
    ASSERT_FALSE(actions.empty());
    for (const json& action : actions) EXPECT_EQ(action["diagnostics"][0], published[0]) << action["title"];

    lsp_server plain = initialized();
    EXPECT_FALSE(open(plain, source)[0].contains("codeDescription"));
}

// Formatting edits replace leading spaces only, so that no client, whatever
// it counts as a line end, doubles or loses one.
TEST(lsp_formatting, edits_leave_every_line_end_as_it_was) {
    const std::string cases[] = {
        "function f\n{\nsay a\n      sp_sc_flow_if b\n{\nc\n}\n}\n",
        "function f\r\n{\r\nsay a\r\n      sp_sc_flow_if b\r\n{\r\nc\r\n}\r\n}\r\n",
    };
    for (const std::string& text : cases) {
        lsp_server server = initialized();
        open(server, text);
        json edits = request(
            server, 1, "textDocument/formatting",
            {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 8}, {"insertSpaces", true}}}})["result"];
        ASSERT_FALSE(edits.empty()) << text;
        for (const json& edit : edits)
            EXPECT_EQ(edit["newText"].get<std::string>().find_first_not_of(' '), std::string::npos) << edit.dump();
        EXPECT_EQ(apply_edits(text, edits), format_source(text, 2).text) << text;
    }
}

std::string file_uri(const std::filesystem::path& path) {
    std::string text = path.generic_string();
    return "file://" + std::string(text.starts_with('/') ? "" : "/") + text;
}

json open_at(lsp_server& server, const std::string& at, const std::string& text) {
    std::vector<json> replies = send(
        server,
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didOpen"},
         {"params", {{"textDocument", {{"uri", at}, {"languageId", "blockcfg"}, {"version", 1}, {"text", text}}}}}});
    return replies.empty() ? json() : replies[0]["params"]["diagnostics"];
}

struct scratch_folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("blockcfg-lsp-" + process_tag());
    scratch_folder() { std::filesystem::create_directories(path); }
    ~scratch_folder() { std::filesystem::remove_all(path); }
};

// One width for the formatter and the server: the .editorconfig's, else
// the server's --indent; the client's tabSize never.
// A script nested to the limit and written flush left gains spaces with
// the square of its depth: past a reply's size the server makes no edits
// and says why, and a script whose edits fit is formatted as before.
TEST(lsp_formatting, edits_past_a_replys_size_are_refused_before_they_are_made) {
    std::string nest;
    for (int i = 0; i < 999; ++i) nest += "sp_sc_flow_if a\n{\n";
    for (int i = 0; i < 999; ++i) nest += "}\n";
    for (int copies : {1, 24}) {
        std::string text = "function f\n{\n";
        for (int i = 0; i < copies; ++i) text += nest;
        text += "}\n";
        lsp_server server = initialized();
        open(server, text);
        std::vector<json> replies = send(
            server,
            {{"jsonrpc", "2.0"},
             {"id", 1},
             {"method", "textDocument/formatting"},
             {"params", {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}}}});
        ASSERT_FALSE(replies.empty());
        if (copies == 1) {
            EXPECT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0]["result"].size(), 2997u);  // every line of the nest
            continue;
        }
        EXPECT_EQ(replies[0]["result"], json::array());
        ASSERT_EQ(replies.size(), 2u);
        EXPECT_NE(replies[1]["params"]["message"].get<std::string>().find("more than 64 MB"), std::string::npos)
            << replies[1].dump();
    }
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__EMSCRIPTEN__) && !defined(BLOCKCFG_EMULATED)
// A request that runs out of memory is answered with its own id, so that
// its client does not wait for it, and the server goes on. In a child
// whose address space ends a little past what it uses (which an emulator,
// reserving its own, does not bear).
TEST(lsp_requests, one_that_runs_out_of_memory_is_answered_with_its_id) {
    pid_t child = ::fork();
    if (child == 0) {
        lsp_server server = initialized();
        std::string text = "function f\n{\n";
        for (int i = 0; i < 1000000; ++i) text += "  // c\n";
        open(server, text + "}\n");
        std::ifstream status("/proc/self/statm");
        long pages = 0;
        status >> pages;
        rlimit room{static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (48 << 20),
                    RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &room);
        std::vector<std::string> replies =
            handle_message(server, R"({"jsonrpc":"2.0","id":7,"method":"textDocument/semanticTokens/full",)"
                                   R"("params":{"textDocument":{"uri":"file:///demo.src"}}})");
        bool answered = replies.size() == 1 && replies[0].find("\"id\":7") != std::string::npos &&
                        replies[0].find("out of memory") != std::string::npos;
        std::vector<std::string> after = handle_message(server, R"({"jsonrpc":"2.0","id":8,"method":"shutdown"})");
        ::_exit(answered && after.size() == 1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif

TEST(lsp_formatting, the_editorconfig_decides_the_width) {
    scratch_folder folder;
    std::filesystem::create_directories(folder.path / "set");
    std::filesystem::create_directories(folder.path / "unset");
    write_bytes(folder.path / "set" / ".editorconfig", "root = true\n[*.src]\nindent_size = 4\n");
    write_bytes(folder.path / "unset" / ".editorconfig", "root = true\n[*.cfg]\nindent_size = 4\n");
    const std::string text = "function f\n{\nsay a\n}\n";
    struct width_case {
        const char* folder;
        int server_indent;
        std::string expected;
    } cases[] = {{"set", 2, "    say a"}, {"set", 3, "    say a"}, {"unset", 2, "  say a"}, {"unset", 3, "   say a"}};
    for (const width_case& c : cases) {
        lsp_server server = initialized();
        server.indent = c.server_indent;
        std::string at = file_uri(folder.path / c.folder / "demo.src");
        open_at(server, at, text);
        json edits =
            request(server, 1, "textDocument/formatting",
                    {{"textDocument", {{"uri", at}}}, {"options", {{"tabSize", 8}, {"insertSpaces", true}}}})["result"];
        std::string formatted = apply_edits(text, edits);
        EXPECT_NE(formatted.find("\n" + c.expected + "\n"), std::string::npos) << c.folder << " " << formatted;
    }
}

// Where editors and the translator could read a line end differently, the
// server sends no formatting edits and says why: a CR that no LF follows
// in the text, a byte order mark in the file that blockcfg-fmt refuses, a
// file whose lone CRs reach the server as other line ends (which is then
// checked as it is on disk). Otherwise the edits, applied as an editor
// applies them, give what blockcfg-fmt gives.
TEST(lsp_formatting, is_refused_where_line_ends_could_be_read_differently) {
    scratch_folder folder;
    write_bytes(folder.path / "marked.src",
                "\xEF\xBB\xBF"
                "function f\n{\nsay a\n}\n");
    write_bytes(folder.path / "mac.src", "function f\r{\rsay a\r}\r");
    write_bytes(folder.path / "crlf.src", "function f\r\n{\r\nsay a\r\n}\r\n");
    write_bytes(folder.path / "stray.src", "function f\r\n{\r\nsay a\rb\r\n}\r\n");
    struct refusal_case {
        std::string at, text;
        const char* why;  // empty: formatted
    } cases[] = {
        {uri, "function f\n{\nsay a\r  b\n    c\r\n}\n", "line 3 holds a CR that no LF follows"},
        {file_uri(folder.path / "marked.src"), "function f\n{\nsay a\n}\n", "byte order mark"},
        {file_uri(folder.path / "mac.src"), "function f\n{\nsay a\n}\n", "lone CR"},
        // Edited since it was opened: the editor saves it with lone CRs.
        {file_uri(folder.path / "mac.src"), "function f\n{\nsay ab\n}\n", "lone CR"},
        // A CR LF file whose one lone CR stands inside a line.
        {file_uri(folder.path / "stray.src"), "function f\n{\nsay a\rb\n}\n", "line 3 holds a CR that no LF follows"},
        {file_uri(folder.path / "crlf.src"), "function f\n{\nsay a\n}\n", ""},
    };
    for (const refusal_case& c : cases) {
        lsp_server server = initialized();
        json diagnostics = open_at(server, c.at, c.text);
        std::vector<json> replies = send(
            server,
            {{"jsonrpc", "2.0"},
             {"id", 1},
             {"method", "textDocument/formatting"},
             {"params", {{"textDocument", {{"uri", c.at}}}, {"options", {{"tabSize", 8}, {"insertSpaces", true}}}}}});
        ASSERT_FALSE(replies.empty()) << c.at;
        json edits = replies[0]["result"];
        if (*c.why) {
            EXPECT_EQ(edits, json::array()) << c.at;
            ASSERT_EQ(replies.size(), 2u) << c.at;
            EXPECT_EQ(replies[1]["method"], "window/showMessage");
            EXPECT_NE(replies[1]["params"]["message"].get<std::string>().find(c.why), std::string::npos)
                << replies[1].dump();
        } else {
            EXPECT_EQ(replies.size(), 1u) << c.at;
            EXPECT_EQ(apply_edits(c.text, edits), format_source(c.text, 2).text) << c.at;
        }
    }
    // The file with lone CRs is one line to the translator: checked as it
    // is on disk, the editor shows its error, also once edited.
    lsp_server server = initialized();
    for (const char* text : {"function f\n{\nsay a\n}\n", "function f\n{\nsay ab\n}\n"}) {
        json diagnostics = open_at(server, file_uri(folder.path / "mac.src"), text);
        EXPECT_TRUE(std::any_of(diagnostics.begin(), diagnostics.end(), [](const json& d) {
            return d["code"] == "unterminated-block";
        })) << diagnostics.dump();
    }
}

// An editor hides a byte order mark from the server; the file on disk
// still has it, and the translator refuses its first line.
TEST(lsp_diagnostics, a_byte_order_mark_on_disk_is_reported) {
    scratch_folder folder;
    const std::string text = "function f\n{\n}\n";
    write_bytes(folder.path / "marked.src", "\xEF\xBB\xBF" + text);
    write_bytes(folder.path / "plain.src", text);
    lsp_server server = initialized();
    json marked = open_at(server, file_uri(folder.path / "marked.src"), text);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0]["code"], "unknown-line");
    EXPECT_EQ(marked[0]["range"]["start"], position(0, 0));
    EXPECT_EQ(marked[0]["relatedInformation"][0]["message"],
              "the file begins with a byte order mark (EF BB BF), which reads as text of its first line");
    EXPECT_EQ(open_at(server, file_uri(folder.path / "plain.src"), text).size(), 0u);
}

// Every feature reads one analysis of the file as the translator reads it:
// with a hidden mark no block stands, so no fix or symbol is offered for a
// warning that was never published.
TEST(lsp_diagnostics, a_hidden_byte_order_mark_is_one_decision_for_every_feature) {
    scratch_folder folder;
    const std::string text = "function f\n{\n\tsp_sc_flow_if a\n}\n";
    lsp_server server = initialized();
    for (bool marked : {false, true}) {
        std::filesystem::path path = folder.path / (marked ? "marked.src" : "plain.src");
        write_bytes(path, (marked ? "\xEF\xBB\xBF" : "") + text);
        std::string at = file_uri(path);
        json published = open_at(server, at, text);
        ASSERT_EQ(published.size(), 1u) << marked;
        EXPECT_EQ(published[0]["code"], marked ? "unknown-line" : "tab-indent");
        json whole = {{"start", position(0, 0)}, {"end", position(9, 0)}};
        json actions = request(server, 1, "textDocument/codeAction",
                               {{"textDocument", {{"uri", at}}}, {"range", whole}})["result"];
        EXPECT_EQ(actions.size(), marked ? 0u : 2u) << actions.dump();  // the fix, and the directive
        json symbols = request(server, 2, "textDocument/documentSymbol", {{"textDocument", {{"uri", at}}}})["result"];
        EXPECT_EQ(symbols.size(), marked ? 0u : 1u) << symbols.dump();
    }
}

// One map from the bytes the translator reads to the editor's positions,
// whichever they are: the checker's names (here a call's) land where the
// editor shows them, and a fix is offered only where the editor's text can
// take it.
TEST(lsp_source_map, places_the_checkers_offsets_in_the_editors_text) {
    struct reading_case {
        std::string editor_text;
        std::string file;  // on disk
        source_reading reading;
        bool fixes;
    };
    const std::string lf = "function f\n{\n  sp_sc_exec_cvar g\n\tsp_sc_flow_if a\n  say \xC3\xA9x\n}\n";
    std::string cr = lf;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    const reading_case cases[] = {
        {lf, lf, source_reading::editor_text, true},
        {lf, "\xEF\xBB\xBF" + lf, source_reading::hidden_mark, false},
        {lf, cr, source_reading::file_line_ends, false},
    };
    scratch_folder folder;
    for (const reading_case& c : cases) {
        write_bytes(folder.path / "a.src", c.file);
        lsp_server server = initialized();
        std::string at = file_uri(folder.path / "a.src");
        open_at(server, at, c.editor_text);
        lsp_document& document = server.documents.at(at);
        document_analysis& analysis = analysis_of(document, server.encoding);
        EXPECT_EQ(analysis.map.reading, c.reading);
        EXPECT_EQ(analysis.map.source(), c.file);
        // The call's name stands at line 2, character 18, in the editor,
        // wherever it stands in the source; the checker keeps it where the
        // walk reaches it.
        std::size_t name_at = analysis.map.source().find("cvar g") + 5;
        EXPECT_EQ(analysis.map.position(name_at), (lsp_position{2, 18})) << static_cast<int>(c.reading);
        for (const bare_word& call : analysis.checked.names.calls) EXPECT_EQ(call.at, name_at);
        EXPECT_EQ(analysis.checked.names.calls.size(), c.reading == source_reading::editor_text ? 1u : 0u);
        EXPECT_EQ(analysis.map.range(byte_range{0, 1}).end.character, 1u);
        // A column counts characters, in the negotiated units, past a letter
        // of two bytes; the way back gives the byte again.
        std::size_t x = analysis.map.source().find("\xA9x") + 1;
        EXPECT_EQ(analysis.map.position(x), (lsp_position{4, 7})) << static_cast<int>(c.reading);
        EXPECT_EQ(analysis.map.source_offset({4, 7}), x) << static_cast<int>(c.reading);
        for (const diagnostic& d : analysis.checked.diagnostics)
            for (const source_fix& fix : d.fixes) EXPECT_EQ(analysis.map.edits_of(fix).has_value(), c.fixes);
    }
}

#ifndef _WIN32
// A document whose file is a FIFO or a device is checked from its text:
// the server neither waits for a writer nor reads without end.
TEST(lsp_documents, whose_file_is_no_regular_file_open_at_once) {
    scratch_folder folder;
    ::mkfifo((folder.path / "fifo.src").c_str(), 0644);
    lsp_server server = initialized();
    for (const std::string& at : {file_uri(folder.path / "fifo.src"), std::string("file:///dev/zero")}) {
        json item = {{"uri", at}, {"languageId", "blockcfg"}, {"version", 1}, {"text", "function f\n{\n}\n"}};
        std::vector<json> replies = send(
            server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"}, {"params", {{"textDocument", item}}}});
        ASSERT_EQ(replies.size(), 1u) << at;
        EXPECT_EQ(replies[0]["params"]["diagnostics"], json::array()) << at;
    }
}

// The translator itself runs on the saved file; the answer lists the files
// it wrote, or where it stopped.
TEST(lsp_translate, runs_the_translator_on_the_saved_file) {
    scratch_folder folder;
    std::string path = std::string(BLOCKCFG_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);
    write_bytes(folder.path / "demo.src", "function greet\n{\n  say hi\n}\n");
    write_bytes(folder.path / "bad.src", "function greet\n  say hi\n");
    write_bytes(folder.path / "unopened.src", "function secret\n  say hi\n");
    lsp_server server;
    request(server, 0, "initialize",
            {{"capabilities", json::object()}, {"initializationOptions", {{"execPrefix", "cfg/"}}}});
    // Only documents the client opened are translated, and only regular
    // files: nothing is read or written for any other URI.
    auto translate = [&](int id, const std::string& target) {
        return request(server, id, "workspace/executeCommand",
                       {{"command", "blockcfg.translate"}, {"arguments", {target}}});
    };
    for (const std::string& target : {file_uri(folder.path / "unopened.src"), std::string("file:///dev/stdin"),
                                      std::string("file:///etc/passwd")}) {
        json refused = translate(9, target);
        EXPECT_EQ(refused["error"]["code"], -32602) << target;
        EXPECT_EQ(refused["error"]["message"].get<std::string>().find("secret"), std::string::npos) << target;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path / "unopened.cfg"));
    for (const char* name : {"demo.src", "bad.src"}) {
        json item = {{"uri", file_uri(folder.path / name)},
                     {"languageId", "blockcfg"},
                     {"version", 1},
                     {"text", read_file(folder.path / name)}};
        send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"}, {"params", {{"textDocument", item}}}});
    }
    json done = request(
        server, 1, "workspace/executeCommand",
        {{"command", "blockcfg.translate"}, {"arguments", {{{"uri", file_uri(folder.path / "demo.src")}}}}})["result"];
    // Under an emulator without binfmt_misc a program of the target cannot
    // start another one: the spawn fails, or its child ends with 127.
    if (!done["started"].get<bool>() || (done["status"] == 127 && done["output"] == ""))
        GTEST_SKIP() << "cannot start a program here";
    EXPECT_EQ(done["status"], 0);
    EXPECT_EQ(done["output"], "Creating 'greet'\n");
    ASSERT_EQ(done["files"].size(), 2u);
    EXPECT_NE(read_file(folder.path / "demo.cfg").find("cfg/demo_greet.cfg"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.path / "demo_greet.cfg"));
    json failed =
        request(server, 2, "workspace/executeCommand",
                {{"command", "blockcfg.translate"}, {"arguments", {file_uri(folder.path / "bad.src")}}})["result"];
    EXPECT_EQ(failed["status"], 1);
    EXPECT_EQ(failed["failure"]["range"]["start"], position(1, 2));
    EXPECT_EQ(failed["failure"]["message"], "Expected '{', found 'say hi'");
    EXPECT_EQ(request(server, 3, "workspace/executeCommand",
                      {{"command", "blockcfg.translate"}, {"arguments", {"untitled:1"}}})["error"]["code"],
              -32602);
#if defined(__linux__)
    // A "file" of the kernel's (a process's environment) is no script,
    // though the system calls it regular: open or not, it is not read.
    const std::string environment = "file:///proc/self/environ";
    json item = {{"uri", environment}, {"languageId", "blockcfg"}, {"version", 1}, {"text", "function f\n{\n}\n"}};
    send(server, {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"}, {"params", {{"textDocument", item}}}});
    json refused = translate(4, environment);
    EXPECT_EQ(refused["error"]["message"], "blockcfg.translate translates only a regular file: " + environment);
#endif
}
#endif

}  // namespace
