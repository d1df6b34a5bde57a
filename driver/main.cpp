// blockcfg: translates one source into its index file and function files.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/options.h"
#include "platform/platform.h"
#include "commands/translate_command.h"

int main(int argc, char** argv) {
    platform::fill_closed_standard_streams();
    platform::use_binary_standard_streams();
    platform::write_consoles_as_utf16();
    platform::cut_outputs_when_interrupted();
    // Progress lines are not worth the output: when whoever reads standard
    // error goes away, writing to it fails quietly instead of ending the run
    // between two writes of an output file.
    platform::ignore_broken_pipes();
    // Progress lines come by the thousand on large sources; buffer them
    // unless someone is watching. The buffer is given, because stdio ignores
    // the size of one it allocates itself and takes a 4 KB one.
    static char progress_buffer[std::size_t{64} << 10];
    if (!platform::is_terminal(stderr)) std::setvbuf(stderr, progress_buffer, _IOFBF, sizeof progress_buffer);
    int status = run_blockcfg(arguments_of(argc, argv, ""), stderr);
    std::fflush(stderr);
    return status;
}
