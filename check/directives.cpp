/*
 * Reads directive comments into records of a target line and the warnings silenced there, then
 * filters a list of diagnostics by those records. The target is stored as the byte offset where a
 * line starts, which is what the filter computes for each diagnostic it compares.
 */
#include "check/directives.h"

#include <algorithm>
#include <string>

#include "syntax/keywords.h"
#include "syntax/source_lines.h"

namespace {

constexpr std::string_view disable_key = "disable=";

}  // namespace

void read_directive(source_text& text, diagnostic_list& found, std::size_t at, bool whole_file,
                    std::vector<warning_directive>& directives) {
    std::string_view line = text.text_of(at);
    if (!line.starts_with(directive_mark)) return;
    std::size_t start = text.text_start(at);
    std::string_view rest = trim_blanks(line.substr(directive_mark.size()));
    if (!rest.starts_with(disable_key)) {
        report<diag::bad_directive>(found, text.text_range(at), 0, "");
        return;
    }
    std::size_t end = at + text.raw(at).size();
    std::size_t next = text.data.find('\n', end);
    // The newline is searched for from the end of the comment's text, so one at offset 40 gives
    // target 41. On a last line without one the target is the end of the text, where no diagnosed
    // line starts.
    warning_directive directive{whole_file ? byte_range::nowhere : next == std::string_view::npos ? end : next + 1, {}};
    // The views share one buffer, so pointer differences give source offsets: for "//
    // blockcfg-check: disable=bare-call" starting at 0, the names begin at 19 + 8 = 27.
    std::size_t from = start + static_cast<std::size_t>(rest.data() - line.data()) + disable_key.size();
    std::string_view names = rest.substr(disable_key.size());
    // The bound is inclusive so that an empty list or a trailing comma still yields an empty name.
    for (std::size_t i = 0; i <= names.size();) {
        std::size_t comma = std::min(names.find(',', i), names.size());
        std::string_view name = trim_blanks(names.substr(i, comma - i));
        const diagnostic_kind* kind = find_kind(name);
        if (kind && kind->level == severity::warning && kind->checked) {
            directive.silenced.push_back(kind->id);
        } else {
            std::size_t name_at = from + static_cast<std::size_t>(name.data() - names.data());
            // An empty name is given one byte, so the range is never empty. The loop goes on, and
            // the valid names beside a bad one still take effect.
            report<diag::bad_directive>(found, {name_at, name_at + std::max<std::size_t>(name.size(), 1)}, 1, name);
        }
        i = comma + 1;
    }
    directives.push_back(std::move(directive));
}

void apply_directives(const std::vector<warning_directive>& directives, std::string_view data,
                      std::vector<diagnostic>& diagnostics) {
    if (directives.empty()) return;
    std::erase_if(diagnostics, [&](const diagnostic& d) {
        if (level_of(d) != severity::warning || d.id == diag::bad_directive) return false;
        // A diagnostic about the whole file has no line, so only a whole-file directive can
        // silence it.
        std::size_t line = d.where.is_somewhere() ? line_start_at(data, d.where.from) : byte_range::nowhere;
        return std::any_of(directives.begin(), directives.end(), [&](const warning_directive& w) {
            return (w.target == byte_range::nowhere || (line != byte_range::nowhere && w.target == line)) &&
                   std::find(w.silenced.begin(), w.silenced.end(), d.id) != w.silenced.end();
        });
    });
}
