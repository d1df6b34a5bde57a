#include "commands/lsp_command.h"

#include <new>

#include "check/settings_files.h"
#include "commands/options.h"
#include "commands/reference.h"
#include "lsp/server.h"
#include "lsp/transport.h"
#include "version.h"
#include "syntax/diagnostics.h"

namespace {

constexpr const char* usage =
    "Usage: blockcfg-lsp [--indent N] [--help] [--version]\n"
    "The blockcfg language server: speaks the Language Server Protocol (3.17) on\n"
    "standard input and output, with diagnostics from blockcfg-check (the scripts\n"
    "of a workspace folder checked together), the outline (document symbols),\n"
    "folding, hover, quick fixes, formatting, translation, go to definition,\n"
    "references, highlights, rename, completion, block names at each '{' (inlay\n"
    "hints), semantic tokens and workspace symbols.\n"
    "Start it from an editor.\n"
    "\n"
    "  --indent N  spaces per level for formatting where no .editorconfig sets\n"
    "              indent_size for the file (default 2); the editor's tab width\n"
    "              is not used, so that formatting agrees with blockcfg-fmt\n";

constexpr option_spec options_table[] = {
    {"--stdio"},  // what many clients pass
    // What VS Code's client adds for a server it runs with node (the
    // WebAssembly one): the server ends when its input does, so the
    // client's process is not watched.
    {"--clientProcessId", option_spec::joined_value},
    {"--indent", option_spec::value},
};

int serve(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (auto status = answer_help_or_version(args, usage, "blockcfg-lsp " BLOCKCFG_VERSION "\n", out))
        return finish_standard_output("blockcfg-lsp", out, err) ? *status : 1;
    lsp_server server;
    // Each document's warnings follow the settings file above it.
    server.apply_settings = apply_settings;
    // A client may name another page in initializationOptions.
    server.diagnostic_reference = installed_reference();
    try {
        command_line line = read_command_line(args, options_table);
        if (!line.files.empty())
            throw usage_error{format_message<diag::usage_extra_argument>(line.files.front(), "blockcfg-lsp")};
        for (const given_option& option : line.options)
            if (option.name == "--indent") server.indent = indent_option(option.value);
    } catch (const usage_error& error) {
        return report_usage_error("blockcfg-lsp", error, err);
    }
    return serve_standard_streams(server);
}

}  // namespace

// A request that runs out of memory is answered as failed; memory that
// runs out outside any request (before the first) ends the server.
int run_blockcfg_lsp(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    try {
        return serve(args, out, err);
    } catch (const std::bad_alloc&) {
        return report_out_of_memory("blockcfg-lsp", err);
    }
}
