#include "format/formatter.h"

#include <cstring>

#include "syntax/block_walk.h"
#include "platform/platform.h"
#include "syntax/source_lines.h"

namespace {

// Writes each line as the walk reads it, indented by the depth at which it
// reads it, so that the formatted text is built in one pass and nothing is
// kept per line: a source of a billion empty lines costs no more than its
// own size again.
// Thrown where the formatted source passes the limit.
struct past_limit {};

struct line_writer : walk_visitor {
    const source_stream& source;
    std::string& out;
    int indent;
    std::size_t limit;
    std::size_t written = 0;  // the source up to here is in `out`: the walk only moves on

    // The line that starts at `start`, with its line end.
    std::string_view line_at(std::size_t start) const {
        std::string_view data = source.bytes();
        std::size_t feed = data.find('\n', start);
        return data.substr(start, feed == std::string_view::npos ? data.size() - start : feed + 1 - start);
    }

    // Only leading spaces change; a tab-indented line is a statement as it
    // stands, and an empty line stays empty.
    void put(std::string_view line, int depth) {
        std::size_t text = line.find_first_not_of(' ');
        if (text == std::string_view::npos) text = line.size();
        std::string_view rest = line.substr(text);
        if (rest.starts_with('\t')) {
            out += line;
        } else if (rest.empty() || rest == "\n" || rest == "\r\n") {
            out += rest;
        } else {
            std::size_t spaces = static_cast<std::size_t>(depth * indent);
            if (out.size() + spaces + rest.size() > limit) throw past_limit{};
            out.append(spaces, ' ');
            out += rest;
        }
    }

    // Lines the walk passed without a word stand as they are.
    void put_through(std::size_t end) {
        std::string_view data = source.bytes();
        out.append(data.substr(written, end - written));
        written = end;
    }

    void put_line(std::size_t start, int depth) {
        if (start < written) return;  // an "else" line opens its block too
        put_through(start);
        std::string_view line = line_at(start);
        put(line, depth);
        written = start + line.size();
    }

    void current(int depth) { put_line(current_line_start(source), depth); }

    void function_started(std::string_view, std::string_view) { current(0); }
    void top_line_skipped() { current(0); }
    // The line that opens a block and the block's "{", which is the next.
    void block_opened(std::string_view, int level, std::string_view) {
        current(level);
        if (written < source.bytes().size()) put_line(written, level);
    }
    void block_closed(std::string_view, int level) { current(level); }
    void line_skipped(int level) { current(level + 1); }
    void statement_added(int level, std::string_view) { current(level + 1); }
    void else_read(int level) { current(level + 1); }
};

}  // namespace

format_result format_source(std::string bytes, int indent, std::size_t limit) {
    // The reader ends the input at a 0x1A; what follows is kept as it is.
    // Cutting it off keeps the string's room, so putting it back costs no
    // second copy of the source.
    std::size_t end = input_end(bytes);
    std::string tail = bytes.substr(end);
    bytes.resize(end);
    source_stream source;
    source.data = std::move(bytes);
    format_result result;
    platform::prefer_huge_pages(result.text, source.data.size() + source.data.size() / 8 + tail.size() + 4096);
    source_walk walk{source, {}};
    line_writer writer{{}, source, result.text, indent, limit};
    try {
        walk_source(walk, writer);
    } catch (const past_limit&) {
        result.text.clear();
        result.text.shrink_to_fit();
        result.original = std::move(source.data);
        result.original += tail;
        result.too_large = true;
        return result;
    } catch (translation_failure& failure) {
        result.text.clear();
        result.text.shrink_to_fit();
        result.original = std::move(source.data);
        result.original += tail;
        result.failure = std::move(failure);
        return result;
    }
    writer.put_through(source.data.size());
    result.text += tail;
    result.original = std::move(source.data);
    result.original += tail;
    result.changed = result.text != result.original;
    return result;
}
