// Paths as text: what separates folders, what makes a path absolute, and
// what a file URI names, on each system.
#include "platform/platform.h"

namespace platform {

bool is_path_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// On Windows the third character must be a separator, so "C:/x" is absolute while the
// drive-relative "C:x" and the rooted "\x" are not.
bool is_absolute_path(std::string_view path) {
#ifdef _WIN32
    return (path.size() >= 3 && path[1] == ':' && is_path_separator(path[2])) || path.starts_with("\\\\") ||
           path.starts_with("//");
#else
    return path.starts_with('/');
#endif
}

std::optional<std::string> path_of_file_uri(std::string_view host, std::string path) {
#ifdef _WIN32
    // "/C:/x" has its colon at index 2, so the leading slash goes and "C:/x" is left; "/share/x"
    // keeps its slash, which the next line needs after the host.
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
    // Host "server" with "/share/x" gives "//server/share/x", a form that is_absolute_path
    // accepts.
    if (!host.empty() && host != "localhost") path = "//" + std::string(host) + path;
#else
    if (!host.empty() && host != "localhost") return std::nullopt;
#endif
    return path;
}

bool is_unmatched_pattern(std::string_view path) {
#ifdef _WIN32
    // The colon ends a part too, so in "C:*.src" the part searched is "*.src"; a wildcard in a
    // folder's name before the last separator does not count.
    std::size_t last = path.find_last_of("\\/:");
    return path.find_first_of("*?", last == std::string_view::npos ? 0 : last + 1) != std::string_view::npos;
#else
    (void)path;
    return false;
#endif
}

std::vector<command_word> split_command_line(std::string_view line) {
    std::vector<command_word> words;
    std::size_t at = 0;
    // The program's name: no backslash is special in it.
    command_word program;
    bool quoting = false;
    for (; at < line.size() && (quoting || (line[at] != ' ' && line[at] != '\t')); ++at) {
        if (line[at] == '"') {
            quoting = !quoting;
            program.quoted = true;
        } else {
            program.text += line[at];
        }
    }
    // Pushed even when the line is empty, so the result always has a first element and arguments
    // start at index 1.
    words.push_back(std::move(program));
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at >= line.size()) break;
        command_word word;
        quoting = false;
        // Whether a wildcard in the word's last part was written inside
        // quotes or outside them: only the part after the last separator is
        // a pattern.
        bool quoted_wildcard = false, bare_wildcard = false;
        // Every character that could be a separator or a wildcard must pass through here to keep
        // the two flags right; a literal '"' is neither and is appended directly.
        auto take = [&](char c) {
            if (c == '\\' || c == '/' || c == ':') {
                quoted_wildcard = bare_wildcard = false;
            } else if (c == '*' || c == '?') {
                (quoting ? quoted_wildcard : bare_wildcard) = true;
            }
            word.text += c;
        };
        while (at < line.size() && (quoting || (line[at] != ' ' && line[at] != '\t'))) {
            // What a run of backslashes means depends on the character after it, so the run is
            // counted before any is stored. For three and a quote, 3 / 2 = 1 backslash is kept,
            // and the odd one makes the quote part of the word.
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
            if (at < line.size() && line[at] == '"') {
                for (std::size_t i = 0; i < backslashes / 2; ++i) take('\\');
                if (backslashes % 2) {
                    word.text += '"';
                    ++at;
                } else if (quoting && at + 1 < line.size() && line[at + 1] == '"') {
                    word.text += '"';
                    at += 2;
                } else {
                    quoting = !quoting;
                    word.quoted = true;
                    ++at;
                }
            } else {
                for (std::size_t i = 0; i < backslashes; ++i) take('\\');
                // The blank test is repeated because the run may have ended at a blank or at the
                // end of the line, where the word stops.
                if (at < line.size() && (quoting || (line[at] != ' ' && line[at] != '\t'))) take(line[at++]);
            }
        }
        // One quoted wildcard in the last part keeps the whole word literal, even beside a bare
        // one.
        word.expands = bare_wildcard && !quoted_wildcard;
        words.push_back(std::move(word));
    }
    return words;
}

// Works on the text alone: ".." removes the step before it even where that step is a link to
// another folder.
std::vector<std::string> path_steps(const std::string& path) {
    std::string whole = is_absolute_path(path) ? path : current_directory() + "/" + path;
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= whole.size();) {
        std::size_t end = at;
        while (end < whole.size() && !is_path_separator(whole[end])) ++end;
        std::string part = whole.substr(at, end - at);
        if (part == "..") {
            // The first step, the root or drive, is never removed, so "/../x" gives "" and "x".
            if (parts.size() > 1) parts.pop_back();
        } else if (part != "." && (!part.empty() || parts.empty())) {
            // An empty part is kept only as the first step, so doubled or trailing separators add
            // nothing: "/a//b/../c" gives "", "a", "c".
            parts.push_back(part);
        }
        at = end + 1;
    }
    return parts;
}

}  // namespace platform
