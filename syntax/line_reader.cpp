/*
 * Keeps the rarely taken steps of reading a line out of the inline reader: the failure at the end
 * of input and the search for a zero byte.
 */
#include "syntax/line_reader.h"

#include <cstring>

#include "syntax/failure.h"

void end_of_input_inside_block(const source_stream& source) { fail(diag::unterminated_block, source.bytes().size()); }

std::size_t find_next_zero(source_stream& source, std::size_t from) {
    std::string_view bytes = source.bytes();
    const void* zero = std::memchr(bytes.data() + from, '\0', bytes.size() - from);
    source.next_zero =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()) : std::string::npos;
    // Kept with next_zero: lines that start between the two need no new search.
    source.zero_from = from;
    return source.next_zero;
}
