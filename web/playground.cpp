// The programs as the playground page runs them, compiled to WebAssembly:
// the translator, the checker and the formatter on files of the in-memory
// file system, and the language server on messages. The page's worker calls
// these through the module's exports; every answer is a JSON text that
// stays valid until the next call.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/check_command.h"
#include "commands/fmt_command.h"
#include "lsp/server.h"
#include "commands/translate_command.h"
#include "platform/platform.h"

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

}  // extern "C"
