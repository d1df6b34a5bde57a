/*
 * Converts the client's JSON into parameter structs and the server's structs into JSON, through
 * from_json and to_json overloads that nlohmann::json finds by argument type. Required members are
 * read with at(), which throws json::exception when they are missing, and integers with
 * integer_at, which throws bad_params; handle_message catches both. Many optional members are read
 * leniently and stay empty when absent. On the way out an empty optional is left out of the
 * object, apart from a failure without a known place, which is written as null.
 */
#include "lsp/protocol_json.h"

#include "lsp/errors.h"

using json = nlohmann::json;

namespace {

// A string member, or none where it is missing or not a string.
std::optional<std::string> text_at(const json& object, const char* key) {
    // The key must be tested before it is indexed, because operator[] on a const object does not
    // insert a missing key but has undefined behavior.
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
    return object[key].get<std::string>();
}

// A setting of the wrong type counts as left out, and a value that is no object, such as null,
// gives three empty settings.
blockcfg_settings settings_of(const json& object) {
    return {text_at(object, "execPrefix"), text_at(object, "outputPrefix"), text_at(object, "diagnosticReference")};
}

std::optional<long long> version_at(const json& item) {
    // Only a missing version is none; one that is present must be an integer, so null is refused.
    if (!item.contains("version")) return std::nullopt;
    return integer_at(item, "version", -uinteger_max - 1, uinteger_max);
}

}  // namespace

// Reads a required integer within low and high, both included. A number with a fraction part, even
// 3.0, is refused because the JSON library stores it as floating point. The bound high must be
// below the largest long long, as high + 1 stands for "too large".
long long integer_at(const json& object, const char* key, long long low, long long high) {
    const json& value = object.at(key);
    bool whole = value.is_number_integer();
    // The library holds non-negative integers as unsigned, and a huge one would turn negative when
    // converted: 18446744073709551615 would become -1, which a version may be. Such a value is
    // replaced by high + 1, so the range test below refuses it.
    long long number =
        whole ? (value.is_number_unsigned() && value.get<unsigned long long>() > uinteger_max ? high + 1
                                                                                              : value.get<long long>())
              : 0;
    if (!whole || number < low || number > high)
        throw bad_params{"Invalid params: " + std::string(key) + " must be an integer from " + std::to_string(low) +
                         " to " + std::to_string(high)};
    return number;
}

// ---- From the client

void from_json(const json& j, lsp_position& p) {
    // The lower bound of 0 matters for the cast, which would turn -1 into a huge line number.
    p.line = static_cast<std::size_t>(integer_at(j, "line", 0, uinteger_max));
    p.character = static_cast<std::size_t>(integer_at(j, "character", 0, uinteger_max));
}

void from_json(const json& j, lsp_range& r) {
    r.start = j.at("start").get<lsp_position>();
    r.end = j.at("end").get<lsp_position>();
}

void from_json(const json& j, text_document_identifier& t) { t.uri = j.at("uri").get<std::string>(); }

void from_json(const json& j, initialize_params& p) {
    // Each level is tested before it is indexed, and contains() is false for a value that is no
    // object, so a client that sends none of this is accepted. The list then stays empty and
    // negotiate falls back to UTF-16. Entries that are not strings are skipped; the order of the
    // rest is kept, as it decides the choice.
    if (j.contains("capabilities") && j["capabilities"].contains("general") &&
        j["capabilities"]["general"].contains("positionEncodings") &&
        j["capabilities"]["general"]["positionEncodings"].is_array())
        for (const json& name : j["capabilities"]["general"]["positionEncodings"])
            if (name.is_string()) p.position_encodings.push_back(name.get<std::string>());
    if (j.contains("initializationOptions")) p.initialization_options = settings_of(j["initializationOptions"]);
}

void from_json(const json& j, did_open_params& p) {
    const json& item = j.at("textDocument");
    p.text_document.uri = item.at("uri").get<std::string>();
    p.text_document.text = item.at("text").get<std::string>();
    p.text_document.version = version_at(item);
}

void from_json(const json& j, did_change_params& p) {
    p.text_document = j.at("textDocument").get<text_document_identifier>();
    // Indexing is allowed here because at() above has already thrown if the member is missing.
    p.version = version_at(j["textDocument"]);
    // The changes keep the order in which the client sent them, which is the order they must be
    // applied in. One bad entry throws and ends the whole conversion.
    for (const json& change : j.at("contentChanges")) {
        text_document_content_change one;
        one.text = change.at("text").get<std::string>();
        // Without a range the text replaces the whole document; a range that is present but null
        // throws instead.
        if (change.contains("range")) one.range = change["range"].get<lsp_range>();
        p.content_changes.push_back(std::move(one));
    }
}

// Only the URI is taken: the server announces includeText as false, and did_save reads the file's
// start from disk.
void from_json(const json& j, did_save_params& p) {
    p.text_document = j.at("textDocument").get<text_document_identifier>();
}

void from_json(const json& j, did_close_params& p) {
    p.text_document = j.at("textDocument").get<text_document_identifier>();
}

void from_json(const json& j, document_params& p) {
    p.text_document = j.at("textDocument").get<text_document_identifier>();
}

void from_json(const json& j, text_document_position_params& p) {
    p.text_document = j.at("textDocument").get<text_document_identifier>();
    p.position = j.at("position").get<lsp_position>();
}

void from_json(const json& j, code_action_params& p) {
    p.text_document = j.at("textDocument").get<text_document_identifier>();
    p.range = j.at("range").get<lsp_range>();
}

// The options must be well formed, though their tab width is not used: the
// width is the .editorconfig's or the server's, as blockcfg-fmt's is.
void from_json(const json& j, formatting_params& p) {
    p.text_document = j.at("textDocument").get<text_document_identifier>();
    // Called for its exception alone; the number it returns is dropped.
    if (j.contains("options") && j["options"].contains("tabSize")) integer_at(j["options"], "tabSize", 0, uinteger_max);
}

void from_json(const json& j, range_formatting_params& p) {
    // Going through formatting_params applies the same check of the options to a range request.
    p.text_document = j.get<formatting_params>().text_document;
    p.range = j.at("range").get<lsp_range>();
}

void from_json(const json& j, did_change_configuration_params& p) {
    // Settings of another shape leave the optional empty, while an empty "blockcfg" object gives
    // settings with no member set.
    if (j.contains("settings") && j["settings"].is_object() && j["settings"].contains("blockcfg") &&
        j["settings"]["blockcfg"].is_object())
        p.settings = settings_of(j["settings"]["blockcfg"]);
}

void from_json(const json& j, execute_command_params& p) {
    p.command = text_at(j, "command").value_or("");
    // Only the first argument is used. With none, the value is null, from which the lines below
    // get an empty URI and no settings instead of an exception.
    json argument =
        j.contains("arguments") && j["arguments"].is_array() && !j["arguments"].empty() ? j["arguments"][0] : json();
    p.uri = argument.is_string() ? argument.get<std::string>() : text_at(argument, "uri").value_or("");
    p.settings = settings_of(argument);
}

// ---- To the client

void to_json(json& j, const lsp_position& p) { j = {{"line", p.line}, {"character", p.character}}; }

void to_json(json& j, const lsp_range& r) { j = {{"start", r.start}, {"end", r.end}}; }

void to_json(json& j, const lsp_text_edit& e) { j = {{"range", e.range}, {"newText", e.new_text}}; }

void to_json(json& j, const lsp_diagnostic& d) {
    // The severity's enum values are the protocol's numbers, so the cast is the whole conversion:
    // a warning is written as 2.
    j = {{"range", d.range}, {"severity", static_cast<int>(d.severity)}, {"source", d.source}, {"message", d.message}};
    if (d.code) j["code"] = *d.code;
    // The double braces make an object with one member; single braces would make an array of two
    // strings.
    if (d.code_description) j["codeDescription"] = {{"href", *d.code_description}};
    // This return ends the function for most plain diagnostics, so a member written after it would
    // be missing from them.
    if (d.related_information.empty()) return;
    json related = json::array();
    for (const diagnostic_related_information& r : d.related_information)
        related.push_back(
            {{"location", {{"uri", r.location.uri}, {"range", r.location.range}}}, {"message", r.message}});
    j["relatedInformation"] = std::move(related);
}

void to_json(json& j, const publish_diagnostics_params& p) {
    // An empty list is still written as [], which is how did_close clears the diagnostics that the
    // editor shows.
    j = {{"uri", p.uri}, {"diagnostics", p.diagnostics}};
    if (p.version) j["version"] = *p.version;
}

// What is announced here has to agree with the table of methods in protocol.cpp: a client sends
// requests for the features it finds in this object.
void to_json(json& j, const initialize_result& r) {
    j = {{"capabilities",
          {{"positionEncoding", r.position_encoding},
           {"textDocumentSync",
            {{"openClose", true}, {"change", static_cast<int>(r.change)}, {"save", {{"includeText", false}}}}},
           {"documentSymbolProvider", true},
           {"hoverProvider", true},
           {"foldingRangeProvider", true},
           {"codeActionProvider", {{"codeActionKinds", r.code_action_kinds}}},
           {"documentFormattingProvider", true},
           {"documentRangeFormattingProvider", true},
           {"executeCommandProvider", {{"commands", r.commands}}}}},
         {"serverInfo", {{"name", r.server_name}, {"version", r.server_version}}}};
}

void to_json(json& j, const document_symbol& s) {
    j = {{"name", s.name},
         {"kind", static_cast<int>(s.kind)},
         {"range", s.range},
         {"selectionRange", s.selection_range}};
    if (s.detail) j["detail"] = *s.detail;
    // Each child is converted by this same overload, so the tree is written recursively. An empty
    // list is written as [], while no list writes no member.
    if (s.children) j["children"] = *s.children;
}

void to_json(json& j, const folding_range& f) { j = {{"startLine", f.start_line}, {"endLine", f.end_line}}; }

void to_json(json& j, const hover_result& h) {
    j = {{"contents", {{"kind", h.contents.kind}, {"value", h.contents.value}}}, {"range", h.range}};
}

void to_json(json& j, const code_action& a) {
    // Starts as an object so that an action without edits writes {} and not null.
    json changes = json::object();
    for (const auto& [uri, edits] : a.edit.changes) changes[uri] = edits;
    j = {{"title", a.title},
         {"kind", a.kind},
         {"diagnostics", a.diagnostics},
         {"isPreferred", a.is_preferred},
         {"edit", {{"changes", changes}}}};
}

void to_json(json& j, const translation_result& r) {
    j = {{"uri", r.uri}, {"started", r.started}, {"status", r.status}, {"output", r.output}, {"message", r.message}};
    if (r.files) j["files"] = *r.files;
    // The "failure" member has three states: absent when nothing failed, an object when the place
    // is described, and null when the translation failed but no place was found.
    if (!r.failed) return;
    if (r.failure) {
        j["failure"] = {{"message", r.failure->message}};
        if (r.failure->range) j["failure"]["range"] = *r.failure->range;
    } else {
        j["failure"] = nullptr;
    }
}
