// blockcfg-fmt: indents a script by the depth at which blockcfg reads it.
#include <cstdio>

#include "commands/options.h"
#include "commands/fmt_command.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform::use_binary_standard_streams();
    platform::write_consoles_as_utf16();
    platform::ignore_broken_pipes();
    int status = run_blockcfg_fmt(arguments_of(argc, argv, "blockcfg-fmt: ", true), {stdin, stdout, stderr});
    return close_standard_output("blockcfg-fmt", status);
}
