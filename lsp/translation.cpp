// The translator run from the editor: `workspace/executeCommand` with the
// command "blockcfg.translate" runs the blockcfg installed beside this
// server on the document's saved file, so that the files, the messages and
// the status are exactly the command line's.
#include "lsp/features.h"

#include "check/checker.h"
#include "lsp/file_uris.h"
#include "platform/platform.h"
#include "syntax/output_names.h"

namespace {

std::string text_at(const json& object, const char* key, const std::string& otherwise) {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                                                : otherwise;
}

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
json files_written(const std::string& path, const std::string& output_prefix, const check_result& checked) {
    source_names names = derive_source_names(path, output_prefix);
    json files = json::array({names.index_path});
    for (const function_header& header : checked.names.headers)
        if (header.first) files.push_back(function_path(names, header.name));
    return files;
}

// Where the translation stopped, by the checker's reading of the same file.
json failure_place(const check_result& checked, position_encoding encoding) {
    for (const diagnostic& d : checked.diagnostics) {
        if (level_of(d) != severity::error) continue;
        document_view view(checked.data, encoding);
        json place = {{"message", d.message}};
        if (d.where.is_somewhere()) place["range"] = view.range(d.where);
        return place;
    }
    return nullptr;
}

}  // namespace

void apply_settings(lsp_server& server, const json& settings) {
    if (!settings.is_object()) return;
    server.exec_prefix = text_at(settings, "execPrefix", server.exec_prefix);
    server.output_prefix = text_at(settings, "outputPrefix", server.output_prefix);
}

void did_change_configuration(lsp_server& server, const json& params, std::vector<std::string>&) {
    if (params.contains("settings") && params["settings"].is_object() && params["settings"].contains("blockcfg"))
        apply_settings(server, params["settings"]["blockcfg"]);
}

json execute_command(lsp_server& server, const json& params) {
    if (text_at(params, "command", "") != translate_command)
        throw bad_params{"unknown command: " + text_at(params, "command", "")};
    json argument = params.contains("arguments") && params["arguments"].is_array() && !params["arguments"].empty()
                        ? params["arguments"][0]
                        : json();
    std::string uri = argument.is_string() ? argument.get<std::string>() : text_at(argument, "uri", "");
    std::optional<std::string> path = path_of_uri(uri);
    if (!path) throw bad_params{translate_command + std::string(" takes the file: URI of a saved script")};
    std::string exec_prefix = text_at(argument, "execPrefix", server.exec_prefix);
    std::string output_prefix = text_at(argument, "outputPrefix", server.output_prefix);
    platform::program_run run = platform::run_program(translator(), {*path, exec_prefix, output_prefix});
    json result = {{"uri", uri}, {"started", run.started}, {"status", run.status}, {"output", run.output}};
    if (!run.started) {
        result["message"] = "blockcfg could not be started: " + run.reason;
        return result;
    }
    check_result checked = check_file(*path);
    if (run.status == 0) {
        result["files"] = files_written(*path, output_prefix, checked);
        result["message"] = "Translated " + *path + " into " + std::to_string(result["files"].size()) + " files";
    } else {
        result["failure"] = failure_place(checked, server.encoding);
        result["message"] = "blockcfg failed on " + *path + " with status " + std::to_string(run.status);
    }
    return result;
}
