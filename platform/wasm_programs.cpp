// Starting another program, where the programs run as WebAssembly: there is
// none to start, so the language server's translation says so.
#include "platform/platform.h"

namespace platform {

std::string own_executable() { return {}; }

std::string program_beside(const std::string&) { return {}; }

program_run run_program(const std::string&, const std::vector<std::string>&) {
    program_run run;
    run.reason = "no program can be started from WebAssembly";
    return run;
}

}  // namespace platform
