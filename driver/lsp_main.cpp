// blockcfg-lsp: the language server on standard input and output.
#include <cstdio>

#include "driver/options.h"
#include "lsp/server.h"
#include "lsp/transport.h"
#include "platform/platform.h"
#include "version.h"

namespace {

constexpr const char* usage =
    "Usage: blockcfg-lsp [--help] [--version]\n"
    "The blockcfg language server: speaks the Language Server Protocol (3.17) on\n"
    "standard input and output, with diagnostics from blockcfg-check, document\n"
    "symbols, hover, folding, quick fixes and formatting. Start it from an editor.\n";

constexpr option_spec options_table[] = {
    {"--stdio"},  // what many clients pass
};

}  // namespace

int main(int argc, char** argv) {
    platform::use_binary_standard_streams();
    platform::ignore_broken_pipes();
    std::vector<std::string> args = arguments_of(argc, argv, "blockcfg-lsp: ");
    if (auto status = answer_help_or_version(args, usage, "blockcfg-lsp " BLOCKCFG_VERSION "\n", stdout))
        return close_standard_output("blockcfg-lsp", *status);
    try {
        command_line line = read_command_line(args, options_table);
        if (!line.files.empty()) throw usage_error{"unknown option '" + line.files.front() + "'"};
    } catch (const usage_error& error) {
        return report_usage_error("blockcfg-lsp", error, stderr);
    }
    lsp_server server;
    return serve_standard_streams(server);
}
