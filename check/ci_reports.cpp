// The report forms CI systems read without a converter: GitHub's workflow
// commands (annotations on the changed lines), GitLab's Code Quality report
// and Checkstyle's XML. Each is written as it is made, one diagnostic at a
// time, with the files' paths relative to the working directory where they
// stand below it.
#include <cstdint>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "check/report.h"
#include "check/report_places.h"
#include "platform/platform.h"

using namespace report_detail;

namespace {

// Bytes that are no UTF-8 each become U+FFFD, as the JSON reports show
// them: XML and the workflow commands take UTF-8 only.
std::string valid_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8_length_at(text, i);
        out.append(length ? text.substr(i, length) : std::string_view("\xEF\xBF\xBD"));
        i += length ? length : 1;
    }
    return out;
}

// A path with '/' between its folders, as CI systems write them.
std::string forward_slashes(std::string path) {
    for (char& c : path)
        if (platform::is_path_separator(c)) c = '/';
    return path;
}

// A file's path as the CI system finds it in the checkout: relative to the
// working directory where it stands below it, with '/' between folders.
std::string ci_path(const std::string& name, const std::string& here) {
    std::string path = forward_slashes(name);
    std::string folder = forward_slashes(here);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (!folder.empty() && platform::is_absolute_path(path) && path.starts_with(folder)) path.erase(0, folder.size());
    while (path.starts_with("./")) path.erase(0, 2);
    return path;
}

// The text of a diagnostic with its notes after it, a line each, as a
// reader of one annotation sees them.
std::string with_notes(const report_files& places, std::size_t f, const diagnostic& d, const std::string& here) {
    std::string text = d.message;
    for (const note& n : d.notes) {
        const std::string& in = n.file.empty() ? places.files[f].name : n.file;
        location at = places.where(places.find(in), n.where);
        text.append(1, '\n').append(ci_path(in, here));
        if (at.line > 0)
            text.append(1, ':').append(std::to_string(at.line)).append(1, ':').append(std::to_string(at.column));
        text.append(": note: ").append(n.message);
    }
    return text;
}

// GitHub's escapes: of a command's message, and more of its properties.
std::string github_escaped(std::string_view text, bool property) {
    std::string out;
    for (char c : valid_text(text)) {
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (property && c == ':')
            out += "%3A";
        else if (property && c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

std::string xml_escaped(std::string_view text) {
    std::string out;
    for (char c : valid_text(text)) {
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // XML 1.0 has no place for the other control characters.
            if (byte < 0x20)
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

// A fingerprint that stays while lines are added or removed above the
// finding: of its file, its name, its message and the text of its line,
// with how many findings before it in the file had all of these.
std::string fingerprint(std::string_view path, std::string_view name, std::string_view message, std::string_view line,
                        std::size_t occurrence) {
    std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
    auto mix = [&](std::string_view part) {
        for (char c : part) {
            a = (a ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
            b = (b ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
        }
        a = (a ^ 0xff) * 0x100000001b3ULL;
        b = (b ^ 0xfe) * 0x100000001b3ULL;
    };
    std::size_t first = line.find_first_not_of(" \t"), last = line.find_last_not_of(" \t\r");
    mix(path);
    mix(name);
    mix(message);
    mix(first == std::string_view::npos ? std::string_view{} : line.substr(first, last - first + 1));
    mix(std::to_string(occurrence));
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return hex;
}

const char* gitlab_severity(severity level) {
    return level == severity::error ? "critical" : level == severity::warning ? "major" : "info";
}

}  // namespace

void report_github(std::FILE* out, const std::vector<checked_file>& files) {
    report_text text{out};
    report_files places(files);
    const std::string here = platform::current_directory();
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::string path = github_escaped(ci_path(files[f].name, here), true);
        for (const diagnostic& d : files[f].result.diagnostics) {
            severity level = level_of(d);
            location where = places.where(f, d.where);
            text.text += level == severity::error ? "::error" : level == severity::warning ? "::warning" : "::notice";
            text.text += " file=" + path;
            if (where.line > 0) {
                std::string_view line = places.line_text(f, where.line);
                text.text += ",line=" + std::to_string(where.line) +
                             ",col=" + std::to_string(code_point_column(line, where.column)) +
                             ",endColumn=" + std::to_string(code_point_column(line, where.end_column));
            }
            std::string title =
                std::string("blockcfg-check ") + (level == severity::warning ? "-W" : "") + std::string(name_of(d));
            text.text += ",title=" + github_escaped(title, true);
            text.text += "::" + github_escaped(with_notes(places, f, d, here), false) + "\n";
            if (text.text.size() >= report_text::piece) text.flush();
        }
    }
}

void report_gitlab(std::FILE* out, const std::vector<checked_file>& files) {
    report_text text{out};
    report_files places(files);
    const std::string here = platform::current_directory();
    bool first = true;
    text.text += "[";
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::string path = ci_path(files[f].name, here);
        std::map<std::tuple<std::string, std::string, std::string>, std::size_t> seen;
        for (const diagnostic& d : files[f].result.diagnostics) {
            location where = places.where(f, d.where);
            std::string line(places.line_text(f, where.line));
            std::string name(name_of(d));
            std::size_t occurrence = seen[{name, d.message, line}]++;
            nlohmann::json issue = {
                {"type", "issue"},
                {"check_name", name},
                {"description", with_notes(places, f, d, here)},
                {"categories", {"Bug Risk"}},
                {"severity", gitlab_severity(level_of(d))},
                {"fingerprint", fingerprint(path, name, d.message, line, occurrence)},
                {"location", {{"path", path}, {"lines", {{"begin", std::max<std::size_t>(where.line, 1)}}}}}};
            text.text += first ? "\n  " : ",\n  ";
            first = false;
            text.text += issue.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            if (text.text.size() >= report_text::piece) text.flush();
        }
    }
    text.text += first ? "]\n" : "\n]\n";
}

void report_checkstyle(std::FILE* out, const std::vector<checked_file>& files) {
    report_text text{out};
    report_files places(files);
    const std::string here = platform::current_directory();
    text.text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"4.3\">\n";
    for (std::size_t f = 0; f < files.size(); ++f) {
        text.text += "  <file name=\"" + xml_escaped(ci_path(files[f].name, here)) + "\">\n";
        for (const diagnostic& d : files[f].result.diagnostics) {
            severity level = level_of(d);
            location where = places.where(f, d.where);
            text.text += "    <error";
            if (where.line > 0) {
                std::string_view line = places.line_text(f, where.line);
                text.text += " line=\"" + std::to_string(where.line) + "\" column=\"" +
                             std::to_string(code_point_column(line, where.column)) + "\"";
            }
            text.text += std::string(" severity=\"") +
                         (level == severity::error     ? "error"
                          : level == severity::warning ? "warning"
                                                       : "info") +
                         "\"";
            text.text += " message=\"" + xml_escaped(with_notes(places, f, d, here)) + "\"";
            text.text += " source=\"blockcfg-check." + std::string(name_of(d)) + "\"/>\n";
            if (text.text.size() >= report_text::piece) text.flush();
        }
        text.text += "  </file>\n";
    }
    text.text += "</checkstyle>\n";
}
