/*
 * Works out a file's indentation width from the .editorconfig files above it. The path is split
 * into steps, and the folders are visited from the nearest outwards, each config filling a map of
 * its own from the sections whose glob matches the file. The maps are then merged from the
 * farthest to the nearest, so that a nearer value overwrites a farther one, and only the merged
 * result is turned into a number. Nothing is kept between calls, and an absent or unusable setting
 * gives an empty result, which leaves the choice of width to the caller.
 */
#include "format/indent_setting.h"

#include <map>
#include <vector>

#include "platform/platform.h"
#include "syntax/ascii.h"

namespace {

// Works on the merged properties, so an `indent_size = tab` in one file can take its `tab_width`
// from another. Values arrive in lower case, so "Tab" is recognised too.
std::optional<int> width_of(const std::map<std::string, std::string>& properties) {
    auto size = properties.find("indent_size");
    if (size == properties.end()) return std::nullopt;
    std::string value = size->second;
    if (value == "tab") {
        auto tab = properties.find("tab_width");
        if (tab == properties.end()) return std::nullopt;
        value = tab->second;
    }
    // At most two digits pass, so std::stoi below can neither throw nor overflow. "08" gives 8 and
    // "0" is a valid width, while "-1", "4px" and "100" give none.
    if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int width = std::stoi(value);
    // A width past the maximum is dropped, not clamped: 17 gives no width at all.
    if (width > max_indent) return std::nullopt;
    return width;
}

// The .editorconfig of the file's folder and of each
// folder above it up to one that says `root = true`, nearer ones winning,
// later sections of a file winning over earlier ones. A section matches by
// `*`, `**`, `?`, `[...]` and `{a,b}`; a pattern without '/' matches the
// file's name in any folder below, one with '/' the path from the file's
// folder.

bool glob_match(std::string_view pattern, std::string_view text) {
    // The whole text must be used up, not just a prefix of it.
    if (pattern.empty()) return text.empty();
    char c = pattern.front();
    if (c == '*') {
        bool deep = pattern.starts_with("**");
        std::string_view rest = pattern.substr(deep ? 2 : 1);
        // Tries the rest of the pattern at each possible end of the star, the empty match
        // included. A single star stops at the first '/' after trying the rest there: "*.src"
        // matches "a.src" but not "lib/a.src", which "**.src" does match.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (glob_match(rest, text.substr(i))) return true;
            if (i < text.size() && text[i] == '/' && !deep) return false;
        }
        return false;
    }
    if (c == '{') {
        std::size_t close = pattern.find('}');
        // Without a closing brace, '{' is an ordinary character.
        if (close == std::string_view::npos)
            return !text.empty() && text.front() == c && glob_match(pattern.substr(1), text.substr(1));
        std::string_view choices = pattern.substr(1, close - 1), rest = pattern.substr(close + 1);
        for (std::size_t start = 0;;) {
            std::size_t comma = choices.find(',', start);
            // On the last alternative `comma` is npos, and substr cuts the oversized count to what
            // is left. Each alternative is put before the rest and matched as a pattern, so it may
            // hold wildcards: for "{src,cfg}" and the text "cfg", "src" fails and "cfg" matches.
            std::string alternative(choices.substr(start, comma - start));
            if (glob_match(alternative + std::string(rest), text)) return true;
            if (comma == std::string_view::npos) return false;
            start = comma + 1;
        }
    }
    // Stands after the star and the braces, which can match empty text; everything below reads
    // text.front().
    if (text.empty()) return false;
    if (c == '?') return text.front() != '/' && glob_match(pattern.substr(1), text.substr(1));
    if (c == '[') {
        std::size_t close = pattern.find(']', 1);
        if (close != std::string_view::npos) {
            std::string_view set = pattern.substr(1, close - 1);
            bool negated = set.starts_with('!');
            if (negated) set.remove_prefix(1);
            bool found = false;
            for (std::size_t i = 0; i < set.size(); ++i) {
                // A '-' makes a range only with a character on both sides, so in "a-f_-" the last
                // one stands for itself. The step of 2 and the loop's own move past the range's
                // end.
                if (i + 2 < set.size() && set[i + 1] == '-') {
                    found = found || (text.front() >= set[i] && text.front() <= set[i + 2]);
                    i += 2;
                } else {
                    found = found || text.front() == set[i];
                }
            }
            return found != negated && glob_match(pattern.substr(close + 1), text.substr(1));
        }
    }
    // An escaped character skips the wildcard cases above and is compared as it is: "\*" matches
    // only a star.
    if (c == '\\' && pattern.size() > 1) pattern.remove_prefix(1), c = pattern.front();
    return text.front() == c && glob_match(pattern.substr(1), text.substr(1));
}

// Stripping '\r' lets files with CRLF line ends be read like the others.
std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Reads one .editorconfig into `properties` for the file at `relative`
// (from the folder of the .editorconfig); true when it says root = true.
bool read_config(const std::string& config, const std::string& relative,
                 std::map<std::string, std::string>& properties) {
    std::string text, reason;
    platform::file_stamp stamp;
    // A folder without a readable config adds nothing and does not end the search upwards.
    if (!platform::read_whole_file(config, text, stamp, reason)) return false;
    bool root = false, in_preamble = true, matches = false;
    // Without a '/', rfind gives npos, and adding 1 wraps to 0, so the name is all of `relative`.
    std::string name = relative.substr(relative.rfind('/') + 1);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = trimmed(std::string_view(text).substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string_view pattern = line.substr(1, line.size() - 2);
            in_preamble = false;
            // A leading '/' counts as a slash here and is then dropped, which ties "/a.src" to the
            // config's own folder.
            if (pattern.find('/') == std::string_view::npos)
                matches = glob_match(pattern, name);
            else
                matches = glob_match(pattern.starts_with('/') ? pattern.substr(1) : pattern, relative);
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string key = ascii_lowered(trimmed(line.substr(0, equals)));
        std::string value = ascii_lowered(trimmed(line.substr(equals + 1)));
        // `root` counts only before the first section header; other keys count only inside a
        // matching section, where a later assignment replaces an earlier one.
        if (in_preamble && key == "root") root = value == "true";
        if (!in_preamble && matches) properties[key] = value;
    }
    return root;
}

std::map<std::string, std::string> properties_of(const std::vector<std::string>& parts) {
    std::vector<std::map<std::string, std::string>> found;  // nearest first
    std::string relative = parts.back();
    // For the steps a, b, f.src this reads a/b/.editorconfig with "f.src", then a/.editorconfig
    // with "b/f.src": `relative` must grow as `folders` shrinks, since patterns are matched from
    // the config's own folder.
    for (std::size_t folders = parts.size() - 1; folders > 0; --folders) {
        std::string folder;
        for (std::size_t i = 0; i < folders; ++i) folder += parts[i] + "/";
        std::map<std::string, std::string> properties;
        bool root = read_config(folder + ".editorconfig", relative, properties);
        found.push_back(std::move(properties));
        if (root) break;
        relative = parts[folders - 1] + "/" + relative;
    }
    std::map<std::string, std::string> properties;
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        for (auto& [key, value] : *it) properties[key] = value;
    return properties;
}

}  // namespace

std::optional<int> editorconfig_indent(const std::string& path) {
    std::vector<std::string> parts = platform::path_steps(path);
    // A path of fewer than two steps has no folder to search, and properties_of needs at least one
    // step for parts.back().
    if (parts.size() < 2) return std::nullopt;
    return width_of(properties_of(parts));
}
