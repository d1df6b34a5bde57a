#include "lsp/transport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "lsp/server.h"
#include "platform/platform.h"
#include "syntax/ascii.h"
#include "syntax/diagnostics.h"

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The Content-Length of a header, or npos when it has none that is valid.
std::size_t content_length(std::string_view header) {
    std::size_t length = std::string_view::npos;
    while (!header.empty()) {
        std::size_t end = header.find('\n');
        std::string_view line = header.substr(0, end);
        header.remove_prefix(end == std::string_view::npos ? header.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !same_name(line.substr(0, colon), "Content-Length")) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string_view::npos)
            return std::string_view::npos;
        // Twelve digits can exceed a 32-bit size (WebAssembly's): such a
        // length is refused as too large, never cut down to a small one.
        unsigned long long given = std::stoull(std::string(value));
        length = given >= std::string_view::npos ? std::string_view::npos - 1 : static_cast<std::size_t>(given);
    }
    return length;
}

// Where the first "Content-Length" at or after `from` starts, in any case,
// or the end.
std::size_t next_header(std::string_view pending, std::size_t from) {
    constexpr std::string_view name = "Content-Length";
    for (std::size_t at = from; at + name.size() <= pending.size(); ++at)
        if (same_name(pending.substr(at, name.size()), name)) return at;
    // A name cut off at the end may still come whole.
    std::size_t tail = pending.size() > name.size() - 1 ? pending.size() - (name.size() - 1) : 0;
    return std::min(pending.size(), std::max(from, tail));
}

// Where the header ends (its empty line), with where the body starts, or
// npos. Lines end in CR LF as the protocol says, or in LF alone as some
// clients write them: read either way, rather than waiting for an end that
// never comes. Only the first `limit` bytes are looked at.
std::size_t header_end(std::string_view pending, std::size_t limit, std::size_t& body_start) {
    std::size_t line_start = 0;
    for (std::size_t at = pending.find('\n'); at != std::string_view::npos && at <= limit;
         at = pending.find('\n', at + 1)) {
        std::size_t line_end = at > line_start && pending[at - 1] == '\r' ? at - 1 : at;
        if (line_end == line_start && line_start > 0) {
            body_start = at + 1;
            return line_start;
        }
        line_start = at + 1;
    }
    return std::string_view::npos;
}

bool starts_with_header(std::string_view pending) {
    constexpr std::string_view name = "Content-Length";
    return pending.size() >= name.size() && same_name(pending.substr(0, name.size()), name);
}

}  // namespace

frame_status next_frame(frame_reader& reader, std::string& body, std::string& error) {
    if (reader.resynchronising) {
        reader.pending.erase(0, next_header(reader.pending, 0));
        if (!starts_with_header(reader.pending)) return frame_status::need_more;
        reader.resynchronising = false;
    }
    std::size_t body_start = 0;
    std::size_t end = header_end(reader.pending, max_header_size + 4, body_start);
    if (end == std::string::npos) {
        if (reader.pending.size() <= max_header_size) return frame_status::need_more;
        reader.pending.erase(0, next_header(reader.pending, 1));
        error = format_message<diag::lsp_header_too_long>(max_header_size >> 10);
        return frame_status::bad_frame;
    }
    std::size_t length = content_length(std::string_view(reader.pending).substr(0, end));
    if (length == std::string_view::npos) {
        // What follows a header that cannot be read has no known end: the
        // reader goes on at the next Content-Length header.
        reader.pending.erase(0, next_header(reader.pending, 1));
        error = format_message<diag::lsp_header_without_length>();
        return frame_status::bad_frame;
    }
    // A declared length past the limit is refused at once, and the reader
    // goes on at the next header: skipping what it declares could swallow
    // every later message.
    if (length > max_message_size) {
        reader.pending.erase(0, next_header(reader.pending, body_start));
        reader.resynchronising = !starts_with_header(reader.pending);
        error = format_message<diag::lsp_message_too_large>(max_message_size >> 20);
        return frame_status::bad_frame;
    }
    if (reader.pending.size() - body_start < length) return frame_status::need_more;
    body.assign(reader.pending, body_start, length);
    reader.pending.erase(0, body_start + length);
    return frame_status::message;
}

std::string frame(std::string_view body) {
    std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    framed += body;
    return framed;
}

int serve_standard_streams(lsp_server& server) {
    frame_reader reader;
    char buffer[1 << 16];
    for (;;) {
        std::ptrdiff_t got = platform::read_standard_input(buffer, sizeof buffer);
        if (got <= 0) return server.shut_down ? 0 : 1;
        reader.pending.append(buffer, static_cast<std::size_t>(got));
        std::string body, error;
        for (frame_status status; (status = next_frame(reader, body, error)) != frame_status::need_more;) {
            std::vector<std::string> replies;
            if (status == frame_status::bad_frame) {
                replies.push_back(frame_error(error));
            } else {
                try {
                    replies = handle_message(server, body);
                } catch (const std::bad_alloc&) {
                    replies.push_back(frame_error(format_message<diag::lsp_out_of_memory>()));
                }
            }
            for (const std::string& reply : replies) {
                errno = 0;
                if (platform::write_standard_output(frame(reply))) continue;
                write_message<diag::cannot_write_output>(
                    stderr, "blockcfg-lsp: ", errno ? std::strerror(errno) : "Input/output error");
                return 1;
            }
            if (server.exited) return server.shut_down ? 0 : 1;
        }
    }
}
