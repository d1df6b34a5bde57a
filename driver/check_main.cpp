// blockcfg-check: reports each mistake of a script at its line.
#include <cstdio>
#include <cstdlib>

#include "commands/check_command.h"
#include "commands/options.h"
#include "platform/platform.h"

// The streams are set up before the arguments are read, since even that step may print a message.
int main(int argc, char** argv) {
    platform::use_binary_standard_streams();
    platform::write_consoles_as_utf16();
    platform::ignore_broken_pipes();
    // NO_COLOR counts as set even when its value is empty.
    int status = run_blockcfg_check(arguments_of(argc, argv, "blockcfg-check: ", true),
                                    {stdout, stderr, platform::is_terminal(stderr), std::getenv("NO_COLOR") != nullptr,
                                     platform::shows_colour_sequences(stderr)});
    // Closing comes last, because nothing can be written to stdout afterwards.
    return close_standard_output("blockcfg-check", status);
}
