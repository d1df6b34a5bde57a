// blockcfg-lsp: the language server on standard input and output.
#include <cstdio>

#include "commands/lsp_command.h"
#include "commands/options.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform::use_binary_standard_streams();
    platform::ignore_broken_pipes();
    return run_blockcfg_lsp(arguments_of(argc, argv, "blockcfg-lsp: "), stdout, stderr);
}
