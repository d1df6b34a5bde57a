// What WebAssembly lacks: there is no other program to start, so the
// language server's translation says so, and no folder of scripts.
#include "platform/platform.h"

namespace platform {

std::string own_executable() { return {}; }

std::string program_beside(const std::string&) { return {}; }

program_run run_program(const std::string&, const std::vector<std::string>&) {
    program_run run;
    run.reason = "no program can be started from WebAssembly";
    return run;
}

// The page holds one script, in no folder of scripts.
folder_files files_under(const std::string&, std::string_view, std::size_t) { return {}; }

}  // namespace platform
