// The translator run from the editor: `workspace/executeCommand` with the
// command "blockcfg.translate" runs the blockcfg installed beside this
// server on the document's saved file, so that the files, the messages and
// the status are exactly the command line's.
#include "lsp/features.h"

#include "check/checker.h"
#include "lsp/analysis.h"
#include "lsp/errors.h"
#include "lsp/file_uris.h"
#include "platform/platform.h"
#include "syntax/output_names.h"
#include "syntax/diagnostics.h"

namespace {

// The blockcfg beside this server where there is one, else the one on PATH.
std::string translator() {
    std::string beside = platform::program_beside("blockcfg");
    platform::source_file file;
    if (beside.empty() || !platform::open_source(beside, file)) return "blockcfg";
    bool regular = file.regular;
    platform::close_source(file);
    return regular ? beside : "blockcfg";
}

// The files a translation wrote: the index file, then one per function.
std::vector<std::string> files_written(const std::string& path, const std::string& output_prefix,
                                       const check_result& checked) {
    source_names names = derive_source_names(path, output_prefix);
    std::vector<std::string> files{names.index_path};
    for (const function_header& header : checked.names.headers)
        if (header.first) files.push_back(function_path(names, header.name));
    return files;
}

// Where the translation stopped, by the checker's reading of the same file,
// placed in the editor's text where the document reads as the file does
// (a hidden byte order mark, lone CRs shown as other line ends), and in
// the file's own lines where the editor holds unsaved changes.
std::optional<translation_failure_place> failure_place(const check_result& checked, const source_map& map) {
    for (const diagnostic& d : checked.diagnostics) {
        if (level_of(d) != severity::error) continue;
        translation_failure_place place{d.message, std::nullopt};
        if (!d.where.is_somewhere()) return place;
        if (map.source() == checked.data)
            place.range = map.range(d.where);
        else
            place.range = document_view(checked.data, map.editor.encoding).range(d.where);
        return place;
    }
    return std::nullopt;
}

}  // namespace

void apply_settings(lsp_server& server, const blockcfg_settings& settings) {
    if (settings.exec_prefix) server.exec_prefix = *settings.exec_prefix;
    if (settings.output_prefix) server.output_prefix = *settings.output_prefix;
    if (settings.diagnostic_reference) server.diagnostic_reference = *settings.diagnostic_reference;
    if (settings.inlay_hints) server.inlay_hints = *settings.inlay_hints;
    // New flags are looked at once, as they come: each publication then
    // applies those that name a warning.
    if (settings.warnings && *settings.warnings != server.client_warnings) {
        server.client_warnings = *settings.warnings;
        for (const std::string& flag : server.client_warnings)
            if (!flag.starts_with("-W") || !is_warning_flag(std::string_view(flag).substr(2)))
                server.messages_to_show.push_back(format_message<diag::lsp_client_flag>(flag));
    }
}

// New -W flags change what every document shows.
published did_change_configuration(lsp_server& server, const did_change_configuration_params& params) {
    if (!params.settings) return {};
    std::vector<std::string> flags_before = server.client_warnings;
    apply_settings(server, *params.settings);
    return server.client_warnings == flags_before ? published{} : publish_everywhere(server);
}

// Only a document the client opened is translated, and only from a regular
// file: a command from elsewhere cannot make the server read a file the
// user never opened (and answer with its first line), write beside it, or
// wait on a FIFO or read a device without end.
translation_result execute_command(lsp_server& server, const execute_command_params& params) {
    if (params.command != translate_command)
        throw bad_params{format_message<diag::lsp_unknown_command>(params.command)};
    std::optional<std::string> path = path_of_uri(params.uri);
    if (!path) throw bad_params{format_message<diag::lsp_translate_needs_file>(translate_command)};
    if (!server.documents.contains(params.uri))
        throw bad_params{format_message<diag::lsp_translate_needs_open>(translate_command, params.uri)};
    if (!platform::is_regular_file(*path))
        throw bad_params{format_message<diag::lsp_translate_needs_regular>(translate_command, params.uri)};
    std::string exec_prefix = params.settings.exec_prefix.value_or(server.exec_prefix);
    std::string output_prefix = params.settings.output_prefix.value_or(server.output_prefix);
    platform::program_run run = platform::run_program(translator(), {*path, exec_prefix, output_prefix});
    translation_result result{params.uri, run.started, run.status, run.output, {}, std::nullopt, false, std::nullopt};
    if (!run.started) {
        result.message = format_message<diag::lsp_translator_not_started>(run.reason);
        return result;
    }
    check_result checked = check_file(*path);
    if (run.status == 0) {
        result.files = files_written(*path, output_prefix, checked);
        result.message = format_message<diag::lsp_translated>(*path, result.files->size());
    } else {
        result.failed = true;
        result.failure = failure_place(checked, analysis_of(server.documents[params.uri], server.encoding).map);
        result.message = format_message<diag::lsp_translator_failed>(*path, run.status);
    }
    return result;
}
