#include "lsp/outline.h"

#include <cstring>

#include "syntax/block_walk.h"
#include "syntax/source.h"
#include "syntax/source_lines.h"
#include "translate/control_statement.h"

namespace {

struct outline_recorder : walk_visitor {
    const source_stream& source;
    outline& result;
    std::size_t budget;               // bytes of names, openers and built statements
    std::vector<std::size_t> open{};  // indices of the open blocks; npos for one left out

    static constexpr std::size_t left_out = outline_block::npos;

    std::size_t here() const { return current_line_start(source); }
    std::string line_text(std::size_t at) const {
        std::string_view raw = raw_line_at(source.bytes(), at);
        return std::string(raw.substr(std::min(raw.size(), text_column(raw) - 1)));
    }

    bool spend(std::size_t bytes) {
        if (bytes > budget) return false;
        budget -= bytes;
        return true;
    }

    // Once the budget is spent, blocks are left out, with all they hold.
    void block_opened(std::string_view name, int level, std::string_view opener) {
        if ((!open.empty() && open.back() == left_out) || !spend(name.size() + opener.size() + sizeof(outline_block))) {
            result.cut_short = true;
            open.push_back(left_out);
            return;
        }
        std::size_t at = here();
        std::size_t next = source.position;
        outline_block block{std::string(name), line_text(at), level, at, next, outline_block::npos, {}, {}};
        block.statements.source = source.bytes().data();
        std::size_t index = result.blocks.size();
        if (open.empty())
            result.functions.push_back(index);
        else
            result.blocks[open.back()].children.push_back(index);
        result.blocks.push_back(std::move(block));
        open.push_back(index);
    }
    void block_closed(std::string_view, int) {
        if (open.back() != left_out) result.blocks[open.back()].close_at = here();
        open.pop_back();
    }
    // A statement stays where it stands in the text, which outlives the
    // outline; it is escaped only when its definition is shown.
    void statement_added(int, std::string_view raw) {
        if (open.back() != left_out) append_statement(result.blocks[open.back()].statements, raw);
    }
    control_statements controls{};
    void function_started(std::string_view, std::string_view name) { controls.function_started(name); }
    void control_started(int level, std::string_view raw) { controls.start(level, raw); }
    void sub_block_walked(int level, std::string_view name) { controls.add_call(level, name); }
    void control_ended(int level) {
        if (open.back() == left_out) return;
        if (spend(controls.text(level).size()))
            append_built_statement(result.blocks[open.back()].statements, controls.text(level));
        else
            result.cut_short = true;
    }
    void conditional_ended(int level, bool) { control_ended(level); }
    void loop_ended(int level) { control_ended(level); }
};

}  // namespace

outline outline_of(std::string_view text) {
    outline result;
    source_stream source = source_borrowing(text.substr(0, input_end(text)));
    source_walk walk{source, {}};
    // Sixteen times the document, and a megabyte for a small one: far more
    // than any written script's names take.
    outline_recorder recorder{{}, source, result, 16 * text.size() + (std::size_t{1} << 20)};
    try {
        walk_source(walk, recorder);
    } catch (const translation_failure&) {
        // The blocks up to the failure stand; the checker reports it.
    }
    return result;
}

namespace {

struct string_sink {
    std::string& out;
    void text(std::string_view escaped) { out += escaped; }
    void line(std::string_view head, std::string_view raw, std::string_view tail) {
        out += head;
        escape_text(raw, out);
        out += tail;
    }
};

}  // namespace

std::string definition_lines(const outline_block& block) {
    std::string text;
    std::string line;
    string_sink sink{text};
    put_definition_sequence<false>(sink, block.name, block.statements, line);
    while (text.ends_with('\n')) text.pop_back();
    return text;
}
