// The source as bytes: cut where the input ends, owned or borrowed.
#include "syntax/source.h"

#include <cstring>
#include <utility>

#include "syntax/failure.h"
#include "syntax/keywords.h"

std::size_t input_end(std::string_view bytes) {
    const void* stop = std::memchr(bytes.data(), end_of_input, bytes.size());
    return stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - bytes.data()) : bytes.size();
}

source_stream source_from_text(std::string_view text) {
    source_stream source;
    // The text is copied, so the caller may change or free its own while the stream lives.
    source.data.assign(text.substr(0, input_end(text)));
    return source;
}

// Nothing is cut here: the caller passes bytes that already stop before the first 0x1A.
source_stream source_owning(std::string bytes) {
    source_stream source;
    source.data = std::move(bytes);
    return source;
}

source_stream source_borrowing(std::string_view bytes) {
    source_stream source;
    source.borrowed = bytes;
    // bytes() goes by this flag and not by whether the view is empty, so an empty borrowed source
    // works too.
    source.borrows = true;
    return source;
}

void source_read_error(const std::string& path) { fail(diag::read_error, translation_failure::nowhere, path); }
