// Initialize, shutdown and exit.
#include "lsp/features.h"

#include "lsp/errors.h"
#include "version.h"
#include "syntax/diagnostics.h"

namespace {

// The first of the encodings the client offers that the server knows.
position_encoding negotiate(const std::vector<std::string>& offered) {
    for (const std::string& name : offered) {
        if (name == "utf-8") return position_encoding::utf8;
        if (name == "utf-32") return position_encoding::utf32;
        if (name == "utf-16") return position_encoding::utf16;
    }
    return position_encoding::utf16;
}

const char* encoding_name(position_encoding e) {
    return e == position_encoding::utf8 ? "utf-8" : e == position_encoding::utf16 ? "utf-16" : "utf-32";
}

}  // namespace

initialize_result initialize(lsp_server& server, const initialize_params& params) {
    if (server.initialized) throw invalid_request{format_message<diag::lsp_initialize_twice>()};
    server.encoding = negotiate(params.position_encodings);
    apply_settings(server, params.initialization_options);
    server.shows_code_description = params.code_description_support;
    server.registers_file_watchers = params.watched_files_registration;
    open_folders(server, params.folders);
    server.initialized = true;
    return {{},
            encoding_name(server.encoding),
            text_document_sync_kind::incremental,
            {"quickfix"},
            {translate_command},
            token_types(),
            token_modifiers(),
            "blockcfg-lsp",
            BLOCKCFG_VERSION};
}

// The scripts of the folders change on disk too: where the client can
// watch files for the server, it is asked to.
bool initialized_notification(lsp_server& server) { return server.registers_file_watchers && checks_together(server); }

void shutdown(lsp_server& server) { server.shut_down = true; }

void exit_notification(lsp_server& server) { server.exited = true; }
