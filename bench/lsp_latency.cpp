// The language server's latency: after a one-character edit inside a
// function of a document of 1,000, 10,000 and 100,000 lines (of a
// statement's words, of its first word, and a line added or removed), the
// time until its new diagnostics are ready to publish, and the server's
// resident memory against the document's size; then a workspace of 50
// scripts of 2,000 lines each calling each other's functions: the time to
// open it, to rename a function across it, and of an edit there.
//   bench_lsp_latency [EDITS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/server.h"

using json = nlohmann::json;

namespace {

// Times a language server held in this process, with no pipe or client between. A generated
// document is opened once, then edited one line at a time through handle_message, and each call's
// duration is kept for the median and 95th percentile. The server carries its state from message
// to message, so initialize, open and edits must stay in this order.
std::string document(int lines) {
    std::string text;
    int line = 0;
    for (int f = 0; line < lines; ++f) {
        text += "function f" + std::to_string(f) + "(x)\n{\n  sp_sc_flow_if \"$x\" == \"1\"\n  {\n";
        for (int s = 0; s < 40; ++s) text += "    echo \"line " + std::to_string(s) + " costs $5 or 10%\"\n";
        text += "  }\n  else\n  {\n    sp_sc_flow_while busy\n    {\n      wait\n    }\n  }\n}\n";
        // Each function is 53 lines: 4 up to the inner brace, 40 echoes and 9 to close. Asking for
        // 10,000 lines gives 189 whole functions, 10,017 lines.
        line += 53;
    }
    return text;
}

long resident_kb() {
    std::ifstream status("/proc/self/status");
    // atol skips the blanks after the six characters of the label and stops at the unit. Without
    // such a line the result is 0.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

// The median and 95th percentile of one-character edits in a document of
// `lines` lines: a statement's letter typed and taken back, in the middle.
void measure(int lines, int edits) {
    lsp_server server;
    handle_message(server, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
    std::string text = document(lines);
    int functions = lines / 53;
    long before = resident_kb();
    handle_message(server,
                   json{{"jsonrpc", "2.0"},
                        {"method", "textDocument/didOpen"},
                        {"params", {{"textDocument", {{"uri", "file:///big.src"}, {"version", 1}, {"text", text}}}}}}
                       .dump());
    std::vector<double> times;
    for (int i = 0; i < edits; ++i) {
        // Alternately type and take back a letter of a statement, in a
        // function in the middle.
        int line = (functions / 2 + i % 10) * 53 + 10;
        json range = {{"start", {{"line", line}, {"character", 9}}},
                      {"end", {{"line", line}, {"character", i % 2 ? 10 : 9}}}};
        std::string change = json{{"jsonrpc", "2.0"},
                                  {"method", "textDocument/didChange"},
                                  {"params",
                                   {{"textDocument", {{"uri", "file:///big.src"}, {"version", i + 2}}},
                                    {"contentChanges", json::array({{{"range", range}, {"text", i % 2 ? "" : "x"}}})}}}}
                                 .dump();
        auto start = std::chrono::steady_clock::now();
        std::vector<std::string> out = handle_message(server, change);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (out.size() != 1) std::exit(1);
    }
    // The outline and the folding, each asked after an edit, as an editor
    // asks again once the text changed.
    auto after_an_edit = [&](const char* method, int id) {
        std::vector<double> asked;
        for (int i = 0; i < 20; ++i) {
            int line = (functions / 2) * 53 + 10;
            json range = {{"start", {{"line", line}, {"character", 9}}},
                          {"end", {{"line", line}, {"character", i % 2 ? 10 : 9}}}};
            handle_message(server,
                           json{{"jsonrpc", "2.0"},
                                {"method", "textDocument/didChange"},
                                {"params",
                                 {{"textDocument", {{"uri", "file:///big.src"}, {"version", edits + 2 + id * 100 + i}}},
                                  {"contentChanges", json::array({{{"range", range}, {"text", i % 2 ? "" : "x"}}})}}}}
                               .dump());
            std::string request = json{{"jsonrpc", "2.0"},
                                       {"id", id},
                                       {"method", method},
                                       {"params", {{"textDocument", {{"uri", "file:///big.src"}}}}}}
                                      .dump();
            auto start = std::chrono::steady_clock::now();
            handle_message(server, request);
            asked.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(asked.begin(), asked.end());
        return asked[asked.size() / 2];
    };
    // The median of 20 edits of the line in the middle, alternately made
    // and taken back: (from, to) characters replaced by `text` on the line,
    // and what takes it back.
    int version = edits + 1000;
    auto edits_of = [&](json made, json taken_back) {
        std::vector<double> timed;
        for (int i = 0; i < 20; ++i) {
            std::string change = json{{"jsonrpc", "2.0"},
                                      {"method", "textDocument/didChange"},
                                      {"params",
                                       {{"textDocument", {{"uri", "file:///big.src"}, {"version", ++version}}},
                                        {"contentChanges", json::array({i % 2 ? taken_back : made})}}}}
                                     .dump();
            auto start = std::chrono::steady_clock::now();
            handle_message(server, change);
            timed.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(timed.begin(), timed.end());
        return timed[timed.size() / 2];
    };
    int line = (functions / 2) * 53 + 10;
    auto at = [](int l, int character) { return json{{"line", l}, {"character", character}}; };
    // A line added and taken back: Enter after a statement, then the new
    // line removed, as a writer adds a statement and thinks better of it.
    double lined = edits_of({{"range", {{"start", at(line, 4)}, {"end", at(line, 4)}}}, {"text", "say more\n    "}},
                            {{"range", {{"start", at(line, 4)}, {"end", at(line + 1, 4)}}}, {"text", ""}});
    std::printf("lsp: %d lines: a line added or removed %.2f ms (median)\n", lines, lined);
    // A letter typed before a statement's first word and taken back: its
    // names may change, so the function is walked again.
    double worded = edits_of({{"range", {{"start", at(line, 4)}, {"end", at(line, 4)}}}, {"text", "x"}},
                             {{"range", {{"start", at(line, 4)}, {"end", at(line, 5)}}}, {"text", ""}});
    std::printf("lsp: %d lines: a statement's first word edited %.2f ms (median)\n", lines, worded);
    double outline_ms = after_an_edit("textDocument/documentSymbol", 7);
    double folding_ms = after_an_edit("textDocument/foldingRange", 8);
    double tokens_ms = after_an_edit("textDocument/semanticTokens/full", 9);
    std::sort(times.begin(), times.end());
    std::printf("lsp: %d lines: outline %.2f ms, folding %.2f ms, semantic tokens %.2f ms after an edit (median)\n",
                lines, outline_ms, folding_ms, tokens_ms);
    std::printf(
        "lsp: one-line edit in a %zu-line document (%.1f MB): median %.2f ms, 95th %.2f ms; "
        "resident %.1f MB for the document\n",
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
        static_cast<double>(text.size()) / 1048576.0, times[times.size() / 2], times[times.size() * 95 / 100],
        static_cast<double>(resident_kb() - before) / 1024.0);
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string uri_of(const std::filesystem::path& path) { return "file://" + path.generic_string(); }

void measure_workspace(int edits) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / "blockcfg-bench-workspace";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const int scripts = 50, functions = 50;  // of 40 lines each: 2,000 lines a script
    for (int s = 0; s < scripts; ++s) {
        std::string text;
        for (int f = 0; f < functions; ++f) {
            text += "function s" + std::to_string(s) + "_f" + std::to_string(f) +
                    "\n{\n  sp_sc_flow_if \"$x\" == \"1\"\n  {\n";
            for (int l = 0; l < 33; ++l) text += "    echo \"line " + std::to_string(l) + "\"\n";
            text +=
                "    sp_sc_exec_cvar s" + std::to_string((s + 1) % scripts) + "_f" + std::to_string(f) + "\n  }\n}\n";
        }
        std::string name = "s";
        name += std::to_string(s) + ".src";
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    std::string opened = uri_of(folder / "s0.src");
    std::ifstream in(folder / "s0.src", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto start = std::chrono::steady_clock::now();
    lsp_server server;
    handle_message(
        server,
        json{{"jsonrpc", "2.0"},
             {"id", 1},
             {"method", "initialize"},
             {"params",
              {{"capabilities", json::object()}, {"workspaceFolders", {{{"uri", uri_of(folder)}, {"name", "w"}}}}}}}
            .dump());
    handle_message(server, json{{"jsonrpc", "2.0"},
                                {"method", "textDocument/didOpen"},
                                {"params", {{"textDocument", {{"uri", opened}, {"version", 1}, {"text", text}}}}}}
                               .dump());
    double open_ms = milliseconds_since(start);
    start = std::chrono::steady_clock::now();
    std::vector<std::string> renamed = handle_message(server, json{{"jsonrpc", "2.0"},
                                                                   {"id", 2},
                                                                   {"method", "textDocument/rename"},
                                                                   {"params",
                                                                    {{"textDocument", {{"uri", opened}}},
                                                                     {"position", {{"line", 0}, {"character", 10}}},
                                                                     {"newName", "renamed_function"}}}}
                                                                  .dump());
    double rename_ms = milliseconds_since(start);
    std::vector<double> times;
    for (int i = 0; i < edits; ++i) {
        json range = {{"start", {{"line", 10}, {"character", 9}}},
                      {"end", {{"line", 10}, {"character", i % 2 ? 10 : 9}}}};
        std::string change = json{{"jsonrpc", "2.0"},
                                  {"method", "textDocument/didChange"},
                                  {"params",
                                   {{"textDocument", {{"uri", opened}, {"version", i + 2}}},
                                    {"contentChanges", json::array({{{"range", range}, {"text", i % 2 ? "" : "x"}}})}}}}
                                 .dump();
        start = std::chrono::steady_clock::now();
        handle_message(server, change);
        times.push_back(milliseconds_since(start));
    }
    // A letter typed before a call and taken back: the call's name changes,
    // so the scripts are compared again.
    std::vector<double> worded;
    for (int i = 0; i < edits; ++i) {
        json range = {{"start", {{"line", 37}, {"character", 4}}},
                      {"end", {{"line", 37}, {"character", i % 2 ? 5 : 4}}}};
        std::string change = json{{"jsonrpc", "2.0"},
                                  {"method", "textDocument/didChange"},
                                  {"params",
                                   {{"textDocument", {{"uri", opened}, {"version", edits + i + 2}}},
                                    {"contentChanges", json::array({{{"range", range}, {"text", i % 2 ? "" : "x"}}})}}}}
                                 .dump();
        start = std::chrono::steady_clock::now();
        handle_message(server, change);
        worded.push_back(milliseconds_since(start));
    }
    std::sort(times.begin(), times.end());
    std::sort(worded.begin(), worded.end());
    std::printf(
        "lsp workspace of %d scripts of 2,000 lines: opened in %.0f ms, a rename across it %.1f ms "
        "(%zu bytes of reply), an edit %.2f ms, a call's name edited %.2f ms (median)\n",
        scripts, open_ms, rename_ms, renamed.empty() ? 0 : renamed[0].size(), times[times.size() / 2],
        worded[worded.size() / 2]);
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    int edits = argc > 1 ? std::atoi(argv[1]) : 200;
    for (int lines : {1000, 10000, 100000}) measure(lines, edits);
    measure_workspace(edits / 4 > 0 ? edits / 4 : 1);
    return 0;
}
