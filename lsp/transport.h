#pragma once

// The transport: the base protocol's framing: a header of "Name: value" lines ended by an
// empty line, with Content-Length giving the size of the JSON body.

#include <cstddef>
#include <string>
#include <string_view>

#include "lsp/server.h"

// A header that has not ended within this many bytes is refused.
constexpr std::size_t max_header_size = std::size_t{64} << 10;

struct frame_reader {
    std::string pending;           // bytes received and not yet taken
    bool resynchronising = false;  // after a refused length, until the next header
};

enum class frame_status { message, need_more, bad_frame };

// Takes the next whole body out of the reader into `body`; a frame that
// cannot be read is dropped, with why in `error`.
frame_status next_frame(frame_reader& reader, std::string& body, std::string& error);

std::string frame(std::string_view body);

// Serves on standard input and output until the exit notification or the
// end of the input; the exit status, 0 only after a shutdown request.
int serve_standard_streams(lsp_server& server);
