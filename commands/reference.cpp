#include "commands/reference.h"

#include "check/report.h"
#include "platform/platform.h"

#ifndef BLOCKCFG_REFERENCE_FROM_PROGRAMS
#define BLOCKCFG_REFERENCE_FROM_PROGRAMS "diagnostics.html"
#endif

namespace {

// `relative` from the folder `folder` (which ends in a separator), each
// leading "../" taking off one of its folders, so that the URI names the
// file without dot segments.
std::string resolve(std::string folder, std::string relative) {
    while (relative.starts_with("../")) {
        std::size_t end = folder.find_last_not_of("/\\");
        std::size_t cut = end == std::string::npos ? std::string::npos : folder.find_last_of("/\\", end);
        if (cut == std::string::npos) return {};
        folder.erase(cut + 1);
        relative.erase(0, 3);
    }
    return folder + relative;
}

}  // namespace

std::string installed_reference() {
    std::string self = platform::own_executable();
    std::size_t slash = self.find_last_of("/\\");
    if (slash == std::string::npos) return {};
    std::string folder = self.substr(0, slash + 1);
    for (const std::string& path :
         {resolve(folder, BLOCKCFG_REFERENCE_FROM_PROGRAMS), folder + std::string("diagnostics.html")})
        if (!path.empty() && platform::is_regular_file(path)) return sarif_uri(path);
    return {};
}
