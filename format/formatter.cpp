#include "format/formatter.h"

#include <cstring>
#include <vector>

#include "syntax/block_walk.h"
#include "syntax/source_lines.h"

namespace {

// Records, for every line the walk reads, the depth at which it reads it.
struct depth_recorder : walk_visitor {
    const source_stream& source;
    const line_index& lines;
    std::vector<int>& depths;  // by line number, from 1
    std::size_t cursor = 0;    // the line of the last hook: the walk only moves on

    std::size_t here() {
        std::size_t offset = source.position == 0 ? 0 : source.position - 1;
        while (cursor < lines.starts.size() && lines.starts[cursor] <= offset) ++cursor;
        return cursor;
    }
    void at(std::size_t line, int depth) {
        if (line < depths.size()) depths[line] = depth;
    }

    void function_started(std::string_view, std::string_view) { at(here(), 0); }
    void top_line_skipped() { at(here(), 0); }
    // The line that opens a block and the block's "{", which is the next.
    void block_opened(std::string_view, int level, std::string_view) {
        std::size_t line = here();
        at(line, level);
        at(line + 1, level);
    }
    void block_closed(std::string_view, int level) { at(here(), level); }
    void line_skipped(int level) { at(here(), level + 1); }
    void statement_added(int level, std::string_view) { at(here(), level + 1); }
    void else_read(int level) { at(here(), level + 1); }
};

}  // namespace

format_result format_source(std::string bytes, int indent) {
    // The reader ends the input at a 0x1A; what follows is kept as it is.
    std::size_t end = input_end(bytes);
    std::string tail = bytes.substr(end);
    bytes.resize(end);
    source_stream source;
    source.data = std::move(bytes);
    line_index lines = index_lines(source.data);
    std::vector<int> depths(lines.starts.size() + 1, 0);
    source_walk walk{source, {}};
    depth_recorder recorder{{}, source, lines, depths};
    try {
        walk_source(walk, recorder);
    } catch (translation_failure& failure) {
        return {{}, std::move(source.data) + tail, false, std::move(failure)};
    }

    format_result result;
    prefer_huge_pages(result.text, source.data.size() + source.data.size() / 4 + tail.size());
    std::string_view data = source.data;
    for (std::size_t number = 1; number <= lines.starts.size(); ++number) {
        std::size_t start = lines.starts[number - 1];
        std::size_t end = number < lines.starts.size() ? lines.starts[number] : data.size();
        std::string_view line = data.substr(start, end - start);  // with its line end
        std::size_t text = line.find_first_not_of(' ');
        if (text == std::string_view::npos) text = line.size();
        std::string_view rest = line.substr(text);
        if (rest.starts_with('\t')) {
            result.text += line;  // a tab-indented line is a statement as it stands
        } else if (rest.empty() || rest == "\n" || rest == "\r\n") {
            result.text += rest;  // an empty line stays empty
        } else {
            result.text.append(static_cast<std::size_t>(depths[number] * indent), ' ');
            result.text += rest;
        }
    }
    result.text += tail;
    result.original = std::move(source.data);
    result.original += tail;
    result.changed = result.text != result.original;
    return result;
}
