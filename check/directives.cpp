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
    warning_directive directive{whole_file ? byte_range::nowhere : next == std::string_view::npos ? end : next + 1, {}};
    std::size_t from = start + static_cast<std::size_t>(rest.data() - line.data()) + disable_key.size();
    std::string_view names = rest.substr(disable_key.size());
    for (std::size_t i = 0; i <= names.size();) {
        std::size_t comma = std::min(names.find(',', i), names.size());
        std::string_view name = trim_blanks(names.substr(i, comma - i));
        // "-Wbare-call", as the language server's action and the command
        // line spell it, names the warning too.
        std::string_view bare_name = name.starts_with("-W") ? name.substr(2) : name;
        const diagnostic_kind* kind = find_kind(bare_name);
        if (kind && kind->level == severity::warning && kind->checked) {
            directive.silenced.push_back(kind->id);
        } else {
            // An empty name ("disable=a,,b", a comma at the end) has no
            // bytes of its own: it stands where its piece begins.
            std::size_t name_at = from + (name.empty() ? i : static_cast<std::size_t>(name.data() - names.data()));
            report<diag::bad_directive>(found, {name_at, name_at + std::max<std::size_t>(name.size(), 1)}, 1, name);
        }
        i = comma + 1;
    }
    directives.push_back(std::move(directive));
}

// Each diagnostic is looked up by its line among the directives, sorted
// by the line they silence, so that many of both cost no more than their
// number: not every directive for every diagnostic.
void apply_directives(const std::vector<warning_directive>& directives, std::string_view data,
                      std::vector<diagnostic>& diagnostics) {
    if (directives.empty()) return;
    std::vector<bool> everywhere(static_cast<std::size_t>(diag::count));
    std::vector<const warning_directive*> by_line;
    for (const warning_directive& w : directives) {
        if (w.target != byte_range::nowhere) {
            by_line.push_back(&w);
            continue;
        }
        for (diag id : w.silenced) everywhere[static_cast<std::size_t>(id)] = true;
    }
    auto target_before = [](const warning_directive* w, std::size_t line) { return w->target < line; };
    std::stable_sort(by_line.begin(), by_line.end(),
                     [](const warning_directive* a, const warning_directive* b) { return a->target < b->target; });
    std::erase_if(diagnostics, [&](const diagnostic& d) {
        if (level_of(d) != severity::warning || d.id == diag::bad_directive) return false;
        if (everywhere[static_cast<std::size_t>(d.id)]) return true;
        if (!d.where.is_somewhere()) return false;
        std::size_t line = line_start_at(data, d.where.from);
        for (auto w = std::lower_bound(by_line.begin(), by_line.end(), line, target_before);
             w != by_line.end() && (*w)->target == line; ++w)
            if (std::find((*w)->silenced.begin(), (*w)->silenced.end(), d.id) != (*w)->silenced.end()) return true;
        return false;
    });
}
