/*
 * Turns each -W flag into a change of one switch and three sets of names, from which it is later
 * answered whether a warning fails the check. A name is looked up among the diagnostics before a
 * set is touched, so a refused flag changes nothing.
 */
#include "check/warning_flags.h"

#include "syntax/diagnostics.h"

bool is_warning_name(std::string_view name) {
    const diagnostic_kind* kind = find_kind(name);
    return kind && kind->level == severity::warning;
}

bool apply_warning_flag(warning_flags& flags, std::string_view flag) {
    if (flag == "error") {
        flags.warnings_are_errors = true;
    } else if (flag.starts_with("error=") && is_warning_name(flag.substr(6))) {
        // As compilers take it: the warning on, and failing the check.
        std::string name(flag.substr(6));
        flags.disabled.erase(name);
        flags.not_errors.erase(name);
        flags.errors.insert(std::move(name));
    } else if (flag.starts_with("no-error=") && is_warning_name(flag.substr(9))) {
        std::string name(flag.substr(9));
        flags.errors.erase(name);
        flags.not_errors.insert(std::move(name));
    } else if (flag.starts_with("no-") && is_warning_name(flag.substr(3))) {
        // The name stays in `errors`: after "error=x", "no-x" and "x", the warning shows again and
        // still fails the check.
        flags.disabled.insert(std::string(flag.substr(3)));
    } else if (is_warning_name(flag)) {
        flags.disabled.erase(std::string(flag));
    } else {
        return false;
    }
    return true;
}

bool is_warning_flag(std::string_view flag) {
    warning_flags unused;
    return apply_warning_flag(unused, flag);
}

bool fails_the_check(const warning_flags& flags, std::string_view name) {
    if (flags.errors.contains(name)) return true;
    return flags.warnings_are_errors && !flags.not_errors.contains(name);
}
