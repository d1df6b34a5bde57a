#pragma once

#include <cstddef>

#include "syntax/line_reader.h"

// Maps the first `size` bytes of the regular file open on `fd` into
// `source`, cut at the first 0x1A, instead of reading them: copying a large
// source into fresh memory costs more than the rest of translating it.
// False where the system refuses; the caller reads the file instead.
//
// Another process may cut the file short while it is mapped. The pages that
// were lost read as zero bytes from then on, so the walk ends soon after,
// and source_cut_short tells the caller to fail with a read error rather
// than trust what it read.
bool map_source_file(int fd, std::size_t size, source_stream& source);

// Whether pages of the source's mapping were lost since it was mapped.
bool source_cut_short(const source_stream& source);
