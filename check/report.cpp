#include "check/report.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "check/report_places.h"
#include "platform/platform.h"
#include "syntax/source_lines.h"

namespace {

using namespace report_detail;

struct palette {
    const char* locus = "";
    const char* error = "";
    const char* warning = "";
    const char* note = "";
    const char* caret = "";
    const char* reset = "";
};

palette colors(bool on) {
    if (!on) return {};
    return {"\033[01m", "\033[01;31m", "\033[01;35m", "\033[01;36m", "\033[01;32m", "\033[m"};
}

const char* color_of(const palette& p, severity level) {
    return level == severity::error ? p.error : level == severity::warning ? p.warning : p.note;
}

// Control characters of a message (from a source line) are shown escaped,
// so that a carriage return cannot overwrite what the terminal shows.
std::string printable(const std::string& text) {
    std::string shown;
    for (char byte : text) {
        // Plain char may be signed: the bytes of UTF-8 text would then be negative, pass the test
        // for c < 0x20 and be escaped.
        auto c = static_cast<unsigned char>(byte);
        if (c == '\r') {
            shown += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            // Four characters and the NUL fit, as in \x1B. A NUL byte of the message is spelled
            // out too, so the c_str() in print_heading does not cut the message short.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

void print_heading(report_text& out, const palette& p, const std::string& file, const location& where, severity level,
                   const std::string& message, std::string_view name) {
    out.format("%s%s", p.locus, file.c_str());
    if (where.line > 0) out.format(":%zu:%zu", where.line, where.column);
    out.format(":%s %s%s:%s %s", p.reset, color_of(p, level), severity_name(level), p.reset,
               printable(message).c_str());
    if (level == severity::warning)
        out.format(" [%s-W%.*s%s]", p.warning, static_cast<int>(name.size()), name.data(), p.reset);
    out.format("\n");
}

// Lines longer than this are not shown: a file read as one line would fill
// the screen.
constexpr std::size_t shown_line_limit = 1000;

// The line as a terminal shows it, tabs expanded and control bytes blanked,
// then the caret and the tildes under the range.
void print_source_line(report_text& out, const palette& p, std::string_view line, const location& where) {
    if (line.size() > shown_line_limit) return;
    std::string shown;
    std::size_t column = 1;
    for (std::size_t i = 0; i < line.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(line[i]);
        if (line.substr(i).starts_with("\xEF\xBB\xBF")) {
            i += 2;  // a byte order mark takes no room
        } else if (byte == '\t') {
            std::size_t spaces = 8 - (column - 1) % 8;
            shown.append(spaces, ' ');
            column += spaces;
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += ' ';
            ++column;
        } else {
            shown += line[i];
            if (!is_continuation(byte)) ++column;
        }
    }
    std::size_t start = display_column(line, where.column);
    std::size_t end = std::max(display_column(line, where.end_column), start + 1);
    out.format("  %s\n  %s%s^%s%s\n", shown.c_str(), std::string(start - 1, ' ').c_str(), p.caret,
               std::string(end - start - 1, '~').c_str(), p.reset);
}

// The replace handler puts U+FFFD for bytes that are not valid UTF-8; the library's default would
// throw, and one odd byte in a message or file name would cost the whole report.
std::string dump(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// An array written element by element, as dump() would write it whole at
// `indent` spaces: memory for one element at a time, however many.
struct json_array_writer {
    report_text text;
    std::size_t indent;
    std::size_t count = 0;

    json_array_writer(std::FILE* out, std::size_t at) : text{out}, indent(at) {}

    void add(const nlohmann::json& element) {
        std::string inner(indent + 2, ' ');
        std::string dumped = element.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        text.text += count++ == 0 ? "[\n" : ",\n";
        text.text += inner;
        for (char c : dumped) {
            text.text += c;
            if (c == '\n') text.text += inner;
        }
        if (text.text.size() >= report_text::piece) text.flush();
    }
    // The end of the array, and what follows it.
    void finish(std::string_view after) {
        text.text += count == 0 ? "[]" : "\n" + std::string(indent, ' ') + "]";
        text.text += after;
        text.flush();
    }
};

}  // namespace

// Adds up the screen width of the bytes before `byte_column`. Past the end of the line each
// position counts one: in a line of 3 letters, byte column 5 adds 5 - 3 - 1 = 1 to the 4 that the
// loop reaches. The result is at least 1, so print_source_line can subtract 1.
std::size_t display_column(std::string_view line, std::size_t byte_column) {
    std::size_t column = 1;
    for (std::size_t i = 0; i + 1 < byte_column && i < line.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(line[i]);
        if (line.substr(i).starts_with("\xEF\xBB\xBF")) {
            i += 2;
        } else if (byte == '\t') {
            column += 8 - (column - 1) % 8;
        } else if (!is_continuation(byte)) {
            ++column;
        }
    }
    return column + (byte_column > line.size() + 1 ? byte_column - line.size() - 1 : 0);
}

// Counts the bytes before `byte_column` that start a character, with one for each position past
// the end of the line. After "é", two bytes, byte column 3 is code point column 2. A byte order
// mark counts as one here, though display_column gives it no width.
std::size_t code_point_column(std::string_view line, std::size_t byte_column) {
    std::size_t column = 1;
    for (std::size_t i = 0; i + 1 < byte_column; ++i)
        if (i >= line.size() || !is_continuation(static_cast<unsigned char>(line[i]))) ++column;
    return column;
}

void report_gnu(std::FILE* file_out, const std::vector<checked_file>& files, bool color) {
    report_text out{file_out};
    palette p = colors(color);
    report_files all(files);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const checked_file& file = files[f];
        for (const diagnostic& d : file.result.diagnostics) {
            location where = all.where(f, d.where);
            print_heading(out, p, file.name, where, level_of(d), d.message, name_of(d));
            if (where.line > 0) print_source_line(out, p, all.line_text(f, where.line), where);
            for (const note& n : d.notes) {
                std::size_t in = n.file.empty() ? f : all.find(n.file);
                print_heading(out, p, n.file.empty() ? file.name : n.file, all.where(in, n.where), severity::note,
                              n.message, "");
            }
        }
    }
}

namespace {

// Whether `text` is UTF-8 as JSON needs it: no stray, overlong or surrogate
// sequence.
bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0, length; i < text.size(); i += length)
        if ((length = utf8_length_at(text, i)) == 0) return false;
    return true;
}

// A file's name under `key`; a name that is no UTF-8 (a JSON string can
// only show it with U+FFFD in place of its bytes) has its bytes, one
// number each, under `key` + "_bytes" too, so that it leads back to the file.
void put_file_name(nlohmann::json& into, const std::string& key, const std::string& name) {
    into[key] = name;
    if (valid_utf8(name)) return;
    nlohmann::json bytes = nlohmann::json::array();
    for (char c : name) bytes.push_back(static_cast<unsigned char>(c));
    into[key + "_bytes"] = std::move(bytes);
}

}  // namespace

void report_json(std::FILE* out, const std::vector<checked_file>& files) {
    json_array_writer all{out, 0};
    report_files places(files);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const checked_file& file = files[f];
        for (const diagnostic& d : file.result.diagnostics) {
            nlohmann::json notes = nlohmann::json::array();
            for (const note& n : d.notes) {
                location at = places.where(n.file.empty() ? f : places.find(n.file), n.where);
                notes.push_back(
                    {{"line", at.line}, {"column", at.column}, {"end_column", at.end_column}, {"message", n.message}});
                if (!n.file.empty()) put_file_name(notes.back(), "file", n.file);
            }
            location where = places.where(f, d.where);
            nlohmann::json element = {{"line", where.line},
                                      {"column", where.column},
                                      {"end_column", where.end_column},
                                      {"severity", severity_name(level_of(d))},
                                      {"name", name_of(d)},
                                      {"message", d.message},
                                      {"notes", notes}};
            put_file_name(element, "file", file.name);
            all.add(element);
        }
    }
    all.finish("\n");
}

namespace {

nlohmann::json sarif_location(const std::string& uri, std::string_view line, const location& where) {
    nlohmann::json physical = {{"artifactLocation", {{"uri", uri}}}};
    if (where.line > 0)
        physical["region"] = {{"startLine", where.line},
                              {"startColumn", code_point_column(line, where.column)},
                              {"endColumn", code_point_column(line, where.end_column)}};
    return {{"physicalLocation", physical}};
}

// A diagnostic's fixes as byte replacements, each with its applicability,
// so that a tool that applies fixes by machine can keep to certain ones.
nlohmann::json sarif_fixes(const std::string& uri, const std::vector<source_fix>& fixes) {
    nlohmann::json all = nlohmann::json::array();
    for (const source_fix& fix : fixes) {
        nlohmann::json replacements = nlohmann::json::array();
        for (const text_edit& edit : fix.edits)
            replacements.push_back({{"deletedRegion", {{"byteOffset", edit.from}, {"byteLength", edit.to - edit.from}}},
                                    {"insertedContent", {{"text", edit.text}}}});
        // The extra braces round the artifact change make an array of one: SARIF lets a fix touch
        // several files, and these touch one.
        all.push_back(
            {{"description", {{"text", fix.title}}},
             {"artifactChanges", {{{"artifactLocation", {{"uri", uri}}}, {"replacements", replacements}}}},
             {"properties", {{"applicability", fix.kind == applicability::certain ? "certain" : "suggested"}}}});
    }
    return all;
}

}  // namespace

void report_sarif(std::FILE* out, const std::vector<checked_file>& files, const std::string& version,
                  const std::string& reference) {
    // The rules are the table's rows that the checker reports, in its order.
    nlohmann::json rules = nlohmann::json::array();
    std::size_t rule_index[static_cast<std::size_t>(diag::count)] = {};
    for (const diagnostic_kind* kind = begin_kinds(); kind != end_kinds(); ++kind) {
        if (!kind->checked || kind->level == severity::note) continue;
        rule_index[static_cast<std::size_t>(kind->id)] = rules.size();
        rules.push_back(
            {{"id", kind->name},
             {"shortDescription", {{"text", kind->summary}}},
             {"defaultConfiguration", {{"level", kind->level == severity::warning ? "warning" : "error"}}}});
        if (!reference.empty()) rules.back()["helpUri"] = reference + "#" + std::string(kind->name);
    }
    // The log around its results, which are written one by one where the
    // mark stands in it.
    const std::string mark = "\x01results\x01";
    nlohmann::json log = {
        {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
        {"version", "2.1.0"},
        {"runs",
         {{{"tool", {{"driver", {{"name", "blockcfg-check"}, {"version", version}, {"rules", rules}}}}},
           {"columnKind", "unicodeCodePoints"},
           {"results", mark}}}}};
    std::string around = dump(log);
    const std::string_view dumped_mark = "\"\\u0001results\\u0001\"";
    std::size_t marked = around.find(dumped_mark);
    std::size_t line = around.rfind('\n', marked) + 1;
    std::size_t indent = around.find_first_not_of(' ', line) - line;
    platform::write_stream(out, std::string_view(around).substr(0, marked));
    json_array_writer results{out, indent};
    report_files places(files);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const checked_file& file = files[f];
        std::string uri = sarif_uri(file.name);
        for (const diagnostic& d : file.result.diagnostics) {
            location where = places.where(f, d.where);
            nlohmann::json result = {{"ruleId", name_of(d)},
                                     {"ruleIndex", rule_index[static_cast<std::size_t>(d.id)]},
                                     {"level", level_of(d) == severity::error ? "error" : "warning"},
                                     {"message", {{"text", d.message}}},
                                     {"locations", {sarif_location(uri, places.line_text(f, where.line), where)}}};
            nlohmann::json related = nlohmann::json::array();
            for (const note& n : d.notes) {
                // A note may stand in another of the files.
                const std::string& in = n.file.empty() ? file.name : n.file;
                std::size_t other = places.find(in);
                location at = places.where(other, n.where);
                nlohmann::json place = sarif_location(sarif_uri(in), places.line_text(other, at.line), at);
                place["id"] = related.size();
                place["message"] = {{"text", n.message}};
                related.push_back(place);
            }
            if (!related.empty()) result["relatedLocations"] = related;
            if (!d.fixes.empty()) result["fixes"] = sarif_fixes(uri, d.fixes);
            results.add(result);
        }
    }
    results.finish(std::string_view(around).substr(marked + dumped_mark.size()));
}

// A path as code-scanning tools resolve it: a relative one with '/'
// between its folders, an absolute one as a file URI ("file:///C:/x" for
// a drive, "file://server/share/x" for a share). What a URI cannot hold is
// percent-encoded, a backslash too where it is no separator.
std::string sarif_uri(std::string_view given) {
    static const char hex[] = "0123456789ABCDEF";
    std::string whole = platform::nameable_path(given);
    std::string_view path = whole;
    std::string uri;
    bool absolute = platform::is_absolute_path(path);
    if (absolute) {
        bool share = path.size() >= 2 && platform::is_path_separator(path[0]) && platform::is_path_separator(path[1]);
        uri = share ? "file:" : platform::is_path_separator(path.front()) ? "file://" : "file:///";
    }
    for (char byte : path) {
        auto c = static_cast<unsigned char>(byte);
        if (platform::is_path_separator(byte)) {
            uri += '/';
        } else if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (absolute && c == ':')) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}
