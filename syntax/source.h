#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The source as the translator reads it: its bytes up to the first 0x1A,
// which ends the input, and the position of the next line. Every reader at
// every depth takes its lines from this one stream, so each level consumes
// exactly the lines of its own block.
struct source_stream {
    std::string data;  // the bytes, when they were read
    std::size_t position = 0;
    // Where the next zero byte stands at or after `zero_from`, so that lines
    // are cut at one without a scan of every line (npos: none).
    std::size_t next_zero = 0;
    std::size_t zero_from = std::string::npos;  // npos: not looked for yet
    platform::file_identity identity{};  // so that no output file can overwrite the source
    // The bytes, when the file was mapped instead, and what keeps the
    // mapping.
    std::string_view mapped{};
    std::shared_ptr<const char> mapping{};

    std::string_view bytes() const { return mapping ? mapped : std::string_view(data); }
};

// Where the input of `bytes` ends: at the first 0x1A, or at their end.
std::size_t input_end(std::string_view bytes);

// A source given as text rather than as a file (an editor's document, a
// test's), cut where the translator's input ends.
source_stream source_from_text(std::string_view text);

// Reads the whole source before any output is created, so that an unreadable
// source (missing, a folder, an I/O error) leaves no file behind. Fails with
// "File read error: <path>". With `map`, a regular file is mapped where the
// system allows and read otherwise: copying a large source into fresh
// memory costs more than the rest of translating it.
source_stream load_source(const std::string& path, bool map = false);

// Whether another process cut the mapped source short while it was read:
// the lost pages read as zero bytes, so the run must fail with a read
// error rather than trust what it read.
bool source_cut_short(const source_stream& source);

[[noreturn]] void source_read_error(const std::string& path);

// Doubles `data` to read more of an input of unknown size into it, or, when
// that would take more memory than the system has to give, fails as an
// allocation does (std::bad_alloc).
void grow_for_more(std::string& data);

// Reads `in` to its end into `bytes`; false when a read fails.
bool read_whole_stream(std::FILE* in, std::string& bytes);

// Reserves room for `size` bytes in `data`, in huge pages where that pays.
void prefer_huge_pages(std::string& data, std::size_t size);
