#pragma once

// Which warnings a check shows and which of them fail it, as the -W flags
// say: on the command line, and in a project's settings file, in the same
// words. Flags apply in order, the last for a name counting, as compilers
// take them.

#include <set>
#include <string>
#include <string_view>

struct warning_flags {
    bool warnings_are_errors = false;               // -Werror
    std::set<std::string, std::less<>> errors;      // -Werror=NAME
    std::set<std::string, std::less<>> not_errors;  // -Wno-error=NAME
    std::set<std::string, std::less<>> disabled;    // -Wno-NAME
};

// Applies one flag, given without its "-W" ("error", "no-bare-call",
// "error=unknown-call"); false, changing nothing, where it names no warning.
bool apply_warning_flag(warning_flags& flags, std::string_view flag);

// Whether `flag` (without its "-W") is one apply_warning_flag takes.
bool is_warning_flag(std::string_view flag);

// Whether a warning of that name fails the check: named by -Werror=NAME, or
// under -Werror unless -Wno-error=NAME.
bool fails_the_check(const warning_flags& flags, std::string_view name);

// Whether `name` is the name of a warning.
bool is_warning_name(std::string_view name);
