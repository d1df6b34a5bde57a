// Feeds arbitrary bytes to the language server as its input stream:
// malformed framing, invalid JSON, wrong types, huge lengths, requests before
// initialize. Every frame must be answered or dropped without a crash, a
// hang or a sanitizer report. Half of the inputs start on a server that has
// already been initialized and holds a document, so that the requests reach
// their handlers.
#include <cstdint>
#include <string>

#include "lsp/transport.h"
#include "lsp/server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lsp_server server;
    if (size > 0 && data[0] % 2) {
        handle_message(server, R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})");
        handle_message(server, R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
                               R"({"uri":"file:///f.src","version":1,"text":"function f\n{\n  sp_sc_flow_if a\n)"
                               R"(  {\n  } else {\n  }\n}\n"}}})");
    }
    frame_reader reader;
    // In pieces, as a pipe delivers them.
    for (std::size_t at = 0; at < size && !server.exited; at += 7) {
        reader.pending.append(reinterpret_cast<const char*>(data) + at, std::min<std::size_t>(7, size - at));
        std::string body, error;
        for (frame_status status; (status = next_frame(reader, body, error)) != frame_status::need_more;)
            if (status == frame_status::message) handle_message(server, body);
    }
    return 0;
}
