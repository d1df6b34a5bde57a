/*
 * Turns the text of a settings file into flags and path entries, and picks the flags that hold for
 * one script. read_settings walks the parsed tables and hands their values to readers that append
 * to the caller's settings; the first mistake is recorded through fail and ends the reading.
 * flags_for works on the result alone, joining the general flags with those of the entries that
 * path_matches accepts.
 */
#include "check/settings.h"

#include <toml++/toml.h>

#include "syntax/diagnostics.h"

namespace {

// The false it returns lets a reader record its mistake and give up in one statement.
bool fail(settings_error& error, const toml::source_region& at, std::string message) {
    error = {at.begin.line, at.begin.column, std::move(message)};
    return false;
}

// A list of -W flags, each a string naming a warning.
bool read_flags(const toml::node& node, std::vector<std::string>& flags, settings_error& error) {
    const toml::array* list = node.as_array();
    if (!list) return fail(error, node.source(), format_message<diag::settings_not_flags>());
    for (const toml::node& item : *list) {
        std::optional<std::string_view> text = item.value<std::string_view>();
        // The order matters: the prefix test ensures two characters before substr(2) drops them.
        if (!text || !text->starts_with("-W") || !is_warning_flag(text->substr(2)))
            return fail(
                error, item.source(),
                text ? format_message<diag::settings_unknown_flag>(*text) : format_message<diag::settings_not_flags>());
        // Copied, as `text` only views the parsed table, which ends with read_settings.
        // "-Wno-bare-call" is kept as "no-bare-call".
        flags.emplace_back(text->substr(2));
    }
    return true;
}

bool read_paths(const toml::node& node, std::vector<settings_paths>& all, settings_error& error) {
    const toml::array* list = node.as_array();
    if (!list) return fail(error, node.source(), format_message<diag::settings_not_paths>());
    for (const toml::node& item : *list) {
        const toml::table* entry = item.as_table();
        if (!entry) return fail(error, item.source(), format_message<diag::settings_not_paths>());
        settings_paths paths;
        // "files" may stand before or after "warnings", so its absence is known only once all keys
        // are seen. An entry without "warnings" is taken and adds no flags.
        bool has_files = false;
        for (const auto& [key, value] : *entry) {
            if (key.str() == "warnings") {
                if (!read_flags(value, paths.flags, error)) return false;
            } else if (key.str() == "files") {
                const toml::array* patterns = value.as_array();
                if (!patterns || patterns->empty())
                    return fail(error, value.source(), format_message<diag::settings_not_patterns>());
                for (const toml::node& pattern : *patterns) {
                    std::optional<std::string_view> text = pattern.value<std::string_view>();
                    if (!text || text->empty())
                        return fail(error, pattern.source(), format_message<diag::settings_not_patterns>());
                    paths.patterns.emplace_back(*text);
                }
                has_files = true;
            } else {
                return fail(error, key.source(), format_message<diag::settings_unknown_key>(key.str()));
            }
        }
        if (!has_files) return fail(error, item.source(), format_message<diag::settings_not_patterns>());
        // An entry is added only when complete, and in the file's order, which flags_for depends
        // on.
        all.push_back(std::move(paths));
    }
    return true;
}

}  // namespace

// Appends to `settings`, so pass an empty one. After a failure it still holds what was read before
// the mistake; use it only when the result is true. An empty text is valid and adds nothing.
bool read_settings(std::string_view text, check_settings& settings, settings_error& error) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& failure) {
        // A syntax error arrives as an exception and leaves as the same kind of error as a wrong
        // key or value.
        return fail(error, failure.source(), std::string(failure.description()));
    }
    for (const auto& [key, value] : root) {
        if (key.str() != "check")
            return fail(error, key.source(), format_message<diag::settings_unknown_key>(key.str()));
        const toml::table* check = value.as_table();
        if (!check) return fail(error, value.source(), format_message<diag::settings_not_table>());
        for (const auto& [name, setting] : *check) {
            if (name.str() == "warnings") {
                if (!read_flags(setting, settings.flags, error)) return false;
            } else if (name.str() == "paths") {
                if (!read_paths(setting, settings.paths, error)) return false;
            } else {
                return fail(error, name.source(), format_message<diag::settings_unknown_key>(name.str()));
            }
        }
    }
    return true;
}

std::vector<std::string> flags_for(const check_settings& settings, std::string_view relative) {
    std::vector<std::string> flags = settings.flags;
    for (const settings_paths& paths : settings.paths)
        for (const std::string& pattern : paths.patterns)
            if (path_matches(pattern, relative)) {
                flags.insert(flags.end(), paths.flags.begin(), paths.flags.end());
                // One matching pattern is enough: this leaves the entry's patterns, so its flags
                // are added once, and goes on to the next entry.
                break;
            }
    return flags;
}

// Backtracking over the last '*' or '**' seen, as shell patterns are
// matched: linear in the path for each star of the pattern.
bool path_matches(std::string_view pattern, std::string_view path) {
    std::size_t p = 0, s = 0;
    // `star` is the place in the pattern just after the last star, and `resume` the place in the
    // path up to which that star has taken characters.
    std::size_t star = std::string_view::npos, resume = 0;
    bool star_crosses = false;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_crosses = p + 1 < pattern.size() && pattern[p + 1] == '*';
            p += star_crosses ? 2 : 1;
            // "**/" also matches no folder at all.
            if (star_crosses && p < pattern.size() && pattern[p] == '/' &&
                path_matches(pattern.substr(p + 1), path.substr(s)))
                return true;
            star = p;
            resume = s;
        } else if (p < pattern.size() && (pattern[p] == path[s] || (pattern[p] == '?' && path[s] != '/'))) {
            ++p;
            ++s;
        } else if (star != std::string_view::npos && (star_crosses || path[resume] != '/')) {
            // The star takes one more character and the rest of the pattern is tried again.
            // "*.src" on "a.src" takes the "a" this way; on "a/b.src" it stops at the '/', which a
            // single star may not take.
            p = star;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}
