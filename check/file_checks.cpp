/*
 * Two independent checks that append to the caller's diagnostic list: one adds up the length of
 * each output name and builds the name only when it is too long, the other searches a byte range
 * for zeros.
 */
#include "check/file_checks.h"

#include <cstring>

#include "syntax/output_names.h"

// The limit of most file systems, in bytes on Linux and in UTF-16 units on
// Windows; bytes are the stricter.
constexpr std::size_t file_name_limit = 255;

void check_file_name_lengths(const block_names& names, std::string_view path, source_text& text,
                             diagnostic_list& found) {
    source_names source = derive_source_names(path, "");
    // The 5 counts the '_' and ".cfg": a base of 100 bytes with a function name of 150 makes 255
    // and passes, one of 151 is reported.
    for (const function_header& header : names.headers) {
        // The name is "BASE_NAME.cfg".
        if (!header.first || source.base_name.size() + header.name.size() + 5 <= file_name_limit) continue;
        std::string file = exec_target(source, header.name);
        report<diag::long_file_name>(found, text.text_range(header.at), file, file.size());
    }
}

void check_zero_bytes(source_text& text, std::size_t from, std::size_t end, diagnostic_list& found) {
    const char* data = text.data.data();
    std::size_t reported = 0;
    for (std::size_t at = from; at < end; ++at) {
        const void* zero = std::memchr(data + at, '\0', end - at);
        if (!zero) break;
        at = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
        std::size_t line = text.line_of(at);
        // Offsets only grow, so remembering the last line reported is enough to give one
        // diagnostic per line, at its first zero in the range.
        if (line == reported) continue;
        reported = line;
        report<diag::zero_byte>(found, {at, at + 1});
    }
}
