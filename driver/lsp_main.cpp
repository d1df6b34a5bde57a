// blockcfg-lsp: the language server on standard input and output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <unistd.h>

#include "lsp/framing.h"
#include "lsp/server.h"

namespace {

constexpr const char* usage =
    "Usage: blockcfg-lsp [--help] [--version]\n"
    "The blockcfg language server: speaks the Language Server Protocol (3.17) on\n"
    "standard input and output, with diagnostics from blockcfg-check, document\n"
    "symbols, hover, folding, quick fixes and formatting. Start it from an editor.\n";

bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

int serve() {
    lsp_server server;
    frame_reader reader;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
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
                    replies.push_back(frame_error("out of memory"));
                }
            }
            for (const std::string& reply : replies)
                if (!write_all(frame(reply))) return 1;
            if (server.exited) return server.shut_down ? 0 : 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs("blockcfg-lsp " BLOCKCFG_VERSION "\n", stdout);
            return 0;
        }
        if (arg == "--stdio") continue;  // what many clients pass
        std::fprintf(stderr, "blockcfg-lsp: unknown option '%s'; try 'blockcfg-lsp --help'\n", argv[i]);
        return 2;
    }
    return serve();
}
