#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The source as the walk reads it: its bytes up to the first 0x1A, which
// ends the input, and the position of the next line. Every reader at every
// depth takes its lines from this one stream, so each level consumes
// exactly the lines of its own block. The bytes are its own, or, for a
// mapped file, kept by whoever loaded them for as long as the stream lives.
struct source_stream {
    std::string data;  // the bytes, when they are the stream's own
    std::string_view borrowed{};
    bool borrows = false;
    std::size_t position = 0;
    // Where the next zero byte stands at or after `zero_from`, so that lines
    // are cut at one without a scan of every line (npos: none).
    std::size_t next_zero = 0;
    std::size_t zero_from = std::string::npos;  // npos: not looked for yet

    std::string_view bytes() const { return borrows ? borrowed : std::string_view(data); }
};

// Where the input of `bytes` ends: at the first 0x1A, or at their end.
std::size_t input_end(std::string_view bytes);

// A source given as text rather than as a file (an editor's document, a
// test's), cut where the translator's input ends.
source_stream source_from_text(std::string_view text);

// A stream over bytes that end where the input does (a file loaded up to
// its first 0x1A): its own, or borrowed from their keeper.
source_stream source_owning(std::string bytes);
source_stream source_borrowing(std::string_view bytes);

// Fails with "File read error: <path>".
[[noreturn]] void source_read_error(const std::string& path);
