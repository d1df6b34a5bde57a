// The language server's latency: after a one-character edit inside a
// function of a document of 1,000, 10,000 and 100,000 lines, the time
// until its new diagnostics are ready to publish, and the server's
// resident memory against the document's size.
//   bench_lsp_latency [EDITS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/server.h"

using json = nlohmann::json;

namespace {

std::string document(int lines) {
    std::string text;
    int line = 0;
    for (int f = 0; line < lines; ++f) {
        text += "function f" + std::to_string(f) + "(x)\n{\n  sp_sc_flow_if \"$x\" == \"1\"\n  {\n";
        for (int s = 0; s < 40; ++s) text += "    echo \"line " + std::to_string(s) + " costs $5 or 10%\"\n";
        text += "  }\n  else\n  {\n    sp_sc_flow_while busy\n    {\n      wait\n    }\n  }\n}\n";
        line += 53;
    }
    return text;
}

long resident_kb() {
    std::ifstream status("/proc/self/status");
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
    std::sort(times.begin(), times.end());
    std::printf(
        "lsp: one-line edit in a %zu-line document (%.1f MB): median %.2f ms, 95th %.2f ms; "
        "resident %.1f MB for the document\n",
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
        static_cast<double>(text.size()) / 1048576.0, times[times.size() / 2], times[times.size() * 95 / 100],
        static_cast<double>(resident_kb() - before) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    int edits = argc > 1 ? std::atoi(argv[1]) : 200;
    for (int lines : {1000, 10000, 100000}) measure(lines, edits);
    return 0;
}
