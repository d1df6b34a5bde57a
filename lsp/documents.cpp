#include "lsp/documents.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "lsp/errors.h"
#include "syntax/keywords.h"
#include "syntax/source.h"
#include "syntax/diagnostics.h"

document_view::document_view(std::string_view whole, position_encoding e) : document_view(whole, e, nullptr) {}

document_view::document_view(std::string_view whole, position_encoding e,
                             std::shared_ptr<const std::vector<std::size_t>> starts, std::optional<std::size_t> end)
    : whole_text(whole),
      text(whole.substr(0, end ? *end : input_end(whole))),
      line_starts(starts ? std::move(starts)
                         : std::make_shared<const std::vector<std::size_t>>(protocol_line_starts(whole))),
      encoding(e) {}

lsp_position document_view::position(std::size_t offset) const {
    text_position p = position_of(whole_text, *line_starts, offset, encoding);
    return {p.line, p.character};
}

std::size_t document_view::offset(lsp_position position) const {
    return offset_of(whole_text, *line_starts, {position.line, position.character}, encoding);
}

std::pair<std::size_t, std::size_t> document_view::line_around(std::size_t offset) const {
    std::size_t start = line_start_at(text, std::min(offset, text.empty() ? 0 : text.size() - 1));
    return {start, start + raw_line_at(text, start).size()};
}

lsp_document& document_of(document_store& documents, const std::string& uri) {
    auto found = documents.find(uri);
    if (found == documents.end()) throw bad_params{format_message<diag::lsp_no_document>(uri)};
    return found->second;
}

namespace {

// An edit in the offsets of the text the run of edits began from.
struct base_edit {
    std::size_t from, to;
    std::string_view text;
};

bool before(lsp_position a, lsp_position b) {
    return a.line < b.line || (a.line == b.line && a.character < b.character);
}

// Where `text` ends, inserted at `start`: a text without CR, whose line
// breaks are its LFs.
lsp_position end_after(lsp_position start, std::string_view text, position_encoding encoding) {
    std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::string_view last = text.substr(breaks ? text.rfind('\n') + 1 : 0);
    std::size_t units = position_of(last, {0}, last.size(), encoding).character;
    return breaks ? lsp_position{start.line + breaks, units} : lsp_position{start.line, start.character + units};
}

// A run of edits, each wholly after the one before it (as an editor sends
// them top down) or wholly before it (bottom up), is kept in the offsets of
// the text it began from and applied in one pass; an edit that is neither
// ends the run. So ten thousand edits of a large document cost about one
// copy of it, not ten thousand.
struct edit_run {
    std::string& text;
    position_encoding encoding;
    std::optional<document_view> view{};
    std::vector<base_edit> edits{};
    bool down = false;             // each edit before the last
    lsp_position last_end{};       // the last edit's end, in the current text
    lsp_position last_base_end{};  // the same place in the text the run began from

    const document_view& base() {
        if (!view) view.emplace(text, encoding);
        return *view;
    }

    // `p`, a position in the current text at or after the last edit's end,
    // in the text the run began from.
    lsp_position base_place(lsp_position p) const {
        if (p.line > last_end.line) return {p.line - last_end.line + last_base_end.line, p.character};
        return {last_base_end.line, last_base_end.character + p.character - last_end.character};
    }

    bool add(const lsp_range& range, std::string_view inserted) {
        bool first = edits.empty();
        bool up = !first && !down && !before(range.start, last_end);
        lsp_position start = up ? base_place(range.start) : range.start;
        lsp_position end = up ? base_place(range.end) : range.end;
        std::size_t from = base().offset(start), to = base().offset(end);
        if (!first && !up) {
            // Wholly before every edit so far, where the two texts agree.
            bool after_one = !down && edits.size() > 1;
            if (after_one || to > edits.back().from) return false;
            down = true;
        }
        // A CR beside a line break merges with it into one line end, and a
        // position past its line's end stands at the end: the run follows
        // neither.
        std::string_view old = text;
        if (inserted.find('\r') != std::string_view::npos || (to < old.size() && old[to] == '\n') ||
            (from > 0 && old[from - 1] == '\r'))
            return false;
        lsp_position found_start = base().position(from), found_end = base().position(to);
        if (found_start.line != start.line || found_start.character != start.character || found_end.line != end.line ||
            found_end.character != end.character)
            return false;
        if (!down) {
            last_end = end_after(range.start, inserted, encoding);
            last_base_end = base().position(to);
        }
        edits.push_back({from, to, inserted});
        return true;
    }

    void flush() {
        if (edits.empty()) return;
        if (down) std::reverse(edits.begin(), edits.end());
        std::string out;
        std::size_t size = text.size();
        for (const base_edit& e : edits) size += e.text.size() - (e.to - e.from);
        out.reserve(size);
        std::size_t copied = 0;
        for (const base_edit& e : edits) {
            out.append(text, copied, e.from - copied);
            out.append(e.text);
            copied = e.to;
        }
        out.append(text, copied);
        text = std::move(out);
        start_over();
    }

    // A run begins again from the text as it now is.
    void start_over() {
        edits.clear();
        view.reset();
        down = false;
    }
};

}  // namespace

// The changes apply to a copy, which replaces the document only once they
// all applied: a change is taken whole or not at all.
namespace {

// Whether each CR of `text` has an LF after it: CR LF is one line end, and
// a lone CR another.
bool crs_end_lines_with_lf(std::string_view text) {
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
        if (cr + 1 == text.size() || text[cr + 1] != '\n') return false;
    return true;
}

// One edit, made in place: the line starts in the bytes it replaces go,
// those of the text it inserts come, and those after it move by what it
// adds or takes; none other is found again. A CR with an LF after it ends a
// line where the LF does; a lone CR, or a CR just before the edit, which
// the edit could join to an LF or part from one, sends the edit the long
// way.
bool edit_in_place(lsp_document& document, position_encoding encoding, const text_document_content_change& change) {
    if (!change.range || !document.lines || !crs_end_lines_with_lf(change.text)) return false;
    lsp_range range = *change.range;
    if (before(range.end, range.start)) std::swap(range.start, range.end);
    document_view view = view_of(document, encoding);
    std::size_t from = view.offset(range.start), to = view.offset(range.end);
    std::string_view removed = std::string_view(document.text).substr(from, to - from);
    if (!crs_end_lines_with_lf(removed) || (from > 0 && document.text[from - 1] == '\r')) return false;
    std::ptrdiff_t by = static_cast<std::ptrdiff_t>(change.text.size()) - static_cast<std::ptrdiff_t>(to - from);
    auto moved = [by](std::size_t at) { return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + by); };
    // The starts are changed where they stand when nothing else reads them
    // (the analysis of the version before is gone by now); else in a copy.
    std::shared_ptr<std::vector<std::size_t>> lines =
        document.lines.use_count() == 1 ? std::const_pointer_cast<std::vector<std::size_t>>(document.lines)
                                        : std::make_shared<std::vector<std::size_t>>(*document.lines);
    auto first = std::upper_bound(lines->begin(), lines->end(), from);
    auto last = std::upper_bound(first, lines->end(), to);
    for (auto start = last; start != lines->end(); ++start) *start = moved(*start);
    std::vector<std::size_t> brought;
    for (std::size_t at = change.text.find('\n'); at != std::string::npos; at = change.text.find('\n', at + 1))
        brought.push_back(from + at + 1);
    if (brought.size() <= static_cast<std::size_t>(last - first)) {
        auto end = std::copy(brought.begin(), brought.end(), first);
        lines->erase(end, last);
    } else {
        std::copy(brought.begin(), brought.begin() + (last - first), first);
        lines->insert(last, brought.begin() + (last - first), brought.end());
    }
    // The input ends where it did, before the edit; at a 0x1A the edit
    // brings; or after it, moved, unless the edit took the 0x1A away, when
    // it is found again from there.
    std::size_t end = document.input_end;
    std::size_t brought_end = change.text.find(end_of_input);
    document.text.replace(from, to - from, change.text);
    if (end >= from) {
        std::size_t after = from + change.text.size();
        if (brought_end != std::string::npos)
            end = from + brought_end;
        else
            end = end >= to ? moved(end) : after + input_end(std::string_view(document.text).substr(after));
    }
    document.input_end = end;
    document.lines = std::move(lines);
    return true;
}

}  // namespace

void apply_changes(lsp_document& document, position_encoding encoding,
                   const std::vector<text_document_content_change>& changes) {
    if (changes.size() == 1 && edit_in_place(document, encoding, changes[0])) {
        document.analysis.reset();
        return;
    }
    std::string text = document.text;
    edit_run run{text, encoding};
    for (const text_document_content_change& change : changes) {
        if (!change.range) {
            run.start_over();
            text = change.text;
            continue;
        }
        lsp_range range = *change.range;
        if (before(range.end, range.start)) std::swap(range.start, range.end);
        if (run.add(range, change.text)) continue;
        run.flush();
        if (!run.add(range, change.text)) {
            // An edit the run cannot follow, on its own.
            const document_view& view = run.base();
            std::size_t from = view.offset(range.start), to = view.offset(range.end);
            text.replace(from, to - from, change.text);
            run.start_over();
        }
    }
    run.flush();
    document.text = std::move(text);
    index_text(document);
    document.analysis.reset();
}

void index_text(lsp_document& document) {
    document.lines = std::make_shared<const std::vector<std::size_t>>(protocol_line_starts(document.text));
    document.input_end = input_end(document.text);
}
