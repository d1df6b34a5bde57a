/*
 * Writes a closed block's definition sequence to the function file through a small sink, and
 * gathers progress lines in a fixed buffer. That buffer goes to the message stream when the next
 * line does not fit, after each line if the stream is not fully buffered, and at destruction. Each
 * handover empties it, so lines keep their order.
 */
#include "translate/block_translator.h"

#include <cstring>

#include "platform/platform.h"

namespace {

struct function_file_sink {
    output_file& file;
    void text(std::string_view escaped) { write_output(file, escaped); }
    void line(std::string_view head, std::string_view raw, std::string_view tail) {
        write_output_line(file, head, raw, tail);
    }
};

}  // namespace

void write_definition_sequence(output_file& file, std::string_view block_name, const statement_list& statements,
                               std::string& line) {
    function_file_sink sink{file};
    put_definition_sequence<true>(sink, block_name, statements, line);
}

// A stream with a buffer of its own that it does not flush at each line is
// fully buffered: no one sees the lines as they come.
progress_lines::progress_lines(std::FILE* stream) : messages(stream), collected(platform::is_fully_buffered(stream)) {}

namespace {

void hand_over(progress_lines& progress) {
    platform::write_stream(progress.messages, {progress.pending.get(), progress.used});
    progress.used = 0;
}

}  // namespace

progress_lines::~progress_lines() { hand_over(*this); }

void print_progress(progress_lines& progress, std::string_view block_name) {
    constexpr std::string_view head = "Creating '";
    constexpr std::string_view tail = "'\n";
    std::size_t size = head.size() + block_name.size() + tail.size();
    // The subtraction cannot wrap, since used never passes capacity. A one-letter name needs 10 +
    // 1 + 2 = 13 bytes, so with 8180 of 8192 used the buffer is handed over first.
    if (size > progress_lines::capacity - progress.used) {
        hand_over(progress);
        // A name over 8180 bytes fits not even the emptied buffer, so its line bypasses it in
        // three writes.
        if (size > progress_lines::capacity) {
            for (std::string_view piece : {head, block_name, tail}) platform::write_stream(progress.messages, piece);
            return;
        }
    }
    char* o = progress.pending.get() + progress.used;
    std::memcpy(o, head.data(), head.size());
    std::memcpy(o + head.size(), block_name.data(), block_name.size());
    std::memcpy(o + head.size() + block_name.size(), tail.data(), tail.size());
    progress.used += size;
    if (!progress.collected) hand_over(progress);
}
