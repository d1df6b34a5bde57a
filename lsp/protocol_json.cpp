/*
 * Turns JSON parameters into the protocol's structs and result structs back into JSON, through
 * from_json and to_json overloads that nlohmann::json finds by argument type. Reading goes two
 * ways: field and the readers built on it, like integer_at, throw bad_params at the first member
 * that is missing or wrong, while text_at, flag_at, texts_at and member_at yield nothing and let
 * the caller go on. A nested struct is read through object_field, whose get<T>() comes back to the
 * overloads here, so a refusal names the innermost field. Writing nests the same way, and an
 * optional member with no value is usually left out instead of written as null.
 */
#include "lsp/protocol_json.h"

#include "lsp/errors.h"
#include "syntax/diagnostics.h"

using json = nlohmann::json;

namespace {

// What a field must hold, as the message that refuses it says.
enum class json_shape { object, string, array };

// The thrown message is already formatted, so a caller passes only the reason. [[noreturn]] lets
// callers go on to use what they have just checked without an else branch.
[[noreturn]] void refuse(const std::string& why) {
    throw bad_params{format_message<diag::lsp_invalid_params>(true, why)};
}

bool has_shape(const json& value, json_shape shape) {
    switch (shape) {
    case json_shape::object: return value.is_object();
    case json_shape::string: return value.is_string();
    case json_shape::array: return value.is_array();
    }
    // Reached only for a value outside the enumerators; a new shape needs its own case, or each
    // field asked to hold it is refused.
    return false;
}

// The member `key` of `object`, which must be there and hold `shape`:
// a typed reader's refusal names the field, never the JSON library.
const json& field(const json& object, const char* key, json_shape shape) {
    // The order matters: find is meaningful only on an object, and the iterator may be read only
    // once it is known not to be end().
    if (!object.is_object()) refuse(format_message<diag::lsp_params_not_object>());
    auto found = object.find(key);
    if (found == object.end()) refuse(format_message<diag::lsp_missing_field>(key));
    // The shape goes into the message as a number, object 0, string 1, array 2, so reordering
    // json_shape changes which wording the user sees.
    if (!has_shape(*found, shape)) refuse(format_message<diag::lsp_wrong_field>(key, static_cast<int>(shape)));
    // A reference into `object`, not a copy: it lasts only as long as the JSON it was read from.
    return *found;
}

std::string string_field(const json& object, const char* key) {
    // get cannot meet a wrong type here, as field has already refused everything but a string.
    return field(object, key, json_shape::string).get<std::string>();
}

// A struct read from the object `key` holds.
template <class T>
T object_field(const json& object, const char* key) {
    // get<T>() builds a fresh T and fills it through that type's from_json, so T must be default
    // constructible. A range whose start lacks "line" is refused with the name "line", not
    // "start".
    return field(object, key, json_shape::object).get<T>();
}

// A string member, or none where it is missing or not a string.
std::optional<std::string> text_at(const json& object, const char* key) {
    // contains has to come before the subscript: on a const json, operator[] with a missing key is
    // undefined behaviour, not an insertion or an exception.
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
    return object[key].get<std::string>();
}

// Only a JSON true or false counts; 1 or "true" gives none, which keeps "not set" apart from "set
// to false".
std::optional<bool> flag_at(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_boolean()) return std::nullopt;
    return object[key].get<bool>();
}

// The member at a path of keys, or null where one is missing.
const json& member_at(const json& object, std::initializer_list<const char*> keys) {
    // A static null, so that the reference returned for a missing member outlives the call.
    // Callers can test its type or compare it without a check of their own.
    static const json none;
    const json* at = &object;
    for (const char* key : keys) {
        if (!at->is_object() || !at->contains(key)) return none;
        at = &(*at)[key];
    }
    return *at;
}

// A list of strings; none where the member is missing or not such a list.
std::optional<std::vector<std::string>> texts_at(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const json& item : object[key]) {
        // One item that is not a string drops the whole list: ["a", 3] gives none, not {"a"}. An
        // empty array still gives a list, an empty one, which differs from none.
        if (!item.is_string()) return std::nullopt;
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

blockcfg_settings settings_of(const json& object) {
    // The values are matched by position, so their order must follow that of blockcfg_settings.
    // For JSON that is not an object, null included, all five are none.
    return {text_at(object, "execPrefix"), text_at(object, "outputPrefix"), text_at(object, "diagnosticReference"),
            flag_at(object, "inlayHints"), texts_at(object, "warnings")};
}

std::optional<long long> version_at(const json& item) {
    // Only a missing version is let through as none. One that is there must be an integer from
    // -2147483648 to 2147483647, so a null or a string is refused.
    if (!item.contains("version")) return std::nullopt;
    return integer_at(item, "version", -uinteger_max - 1, uinteger_max);
}

}  // namespace

long long integer_at(const json& object, const char* key, long long low, long long high) {
    if (!object.is_object()) refuse(format_message<diag::lsp_params_not_object>());
    auto found = object.find(key);
    if (found == object.end()) refuse(format_message<diag::lsp_missing_field>(key));
    const json& value = *found;
    // Judged by how the JSON was parsed, not by value: 3 is an integer, 3.0 is a floating-point
    // number and is refused.
    bool whole = value.is_number_integer();
    long long number =
        whole ? (value.is_number_unsigned() && value.get<unsigned long long>() > uinteger_max ? high + 1
                                                                                              : value.get<long long>())
              : 0;
    if (!whole || number < low || number > high)
        refuse(format_message<diag::lsp_integer_range>(key, std::to_string(low), std::to_string(high)));
    return number;
}

// ---- From the client

void from_json(const json& j, lsp_position& p) {
    // The lower bound of 0 is what makes the cast to an unsigned type keep the value; a negative
    // line is refused before it.
    p.line = static_cast<std::size_t>(integer_at(j, "line", 0, uinteger_max));
    p.character = static_cast<std::size_t>(integer_at(j, "character", 0, uinteger_max));
}

void from_json(const json& j, lsp_range& r) {
    r.start = object_field<lsp_position>(j, "start");
    r.end = object_field<lsp_position>(j, "end");
}

void from_json(const json& j, text_document_identifier& t) { t.uri = string_field(j, "uri"); }

// Refuses nothing: each part that is missing or of another type is passed over, so a client with
// unusual parameters can still initialize. Encodings are kept in the order the client lists them.
void from_json(const json& j, initialize_params& p) {
    if (j.contains("capabilities") && j["capabilities"].contains("general") &&
        j["capabilities"]["general"].contains("positionEncodings") &&
        j["capabilities"]["general"]["positionEncodings"].is_array())
        for (const json& name : j["capabilities"]["general"]["positionEncodings"])
            if (name.is_string()) p.position_encodings.push_back(name.get<std::string>());
    // An initializationOptions that is present but not an object still sets the member, with each
    // setting in it none.
    if (j.contains("initializationOptions")) p.initialization_options = settings_of(j["initializationOptions"]);
    const json& folders = member_at(j, {"workspaceFolders"});
    // A workspaceFolders array wins even when it is empty, and then rootUri is not looked at. Only
    // a missing or null list, or one of another type, falls back to rootUri.
    if (folders.is_array()) {
        for (const json& folder : folders)
            if (std::optional<std::string> uri = text_at(folder, "uri")) p.folders.push_back(*uri);
    } else if (std::optional<std::string> root = text_at(j, "rootUri")) {
        p.folders.push_back(*root);
    }
    const json& capabilities = member_at(j, {"capabilities"});
    // Comparing with true covers all cases at once: a missing member comes back as null, and null,
    // 1 or "true" do not equal the boolean true.
    p.code_description_support =
        member_at(capabilities, {"textDocument", "publishDiagnostics", "codeDescriptionSupport"}) == true;
    p.watched_files_registration =
        member_at(capabilities, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"}) == true;
}

void from_json(const json& j, reference_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
    p.position = object_field<lsp_position>(j, "position");
    const json& include = member_at(j, {"context", "includeDeclaration"});
    // Declarations are included unless the client sends a literal false; a missing context counts
    // as true.
    p.include_declaration = !include.is_boolean() || include.get<bool>();
}

void from_json(const json& j, rename_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
    p.position = object_field<lsp_position>(j, "position");
    p.new_name = string_field(j, "newName");
}

void from_json(const json& j, inlay_hint_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
    p.range = object_field<lsp_range>(j, "range");
}

void from_json(const json& j, workspace_symbol_params& p) { p.query = string_field(j, "query"); }

void from_json(const json& j, did_change_watched_files_params& p) {
    // The type must be one of the protocol's three kinds of file event, 1 to 3. One bad entry
    // refuses the whole notification, not just that entry.
    for (const json& change : field(j, "changes", json_shape::array))
        p.changes.push_back({string_field(change, "uri"), static_cast<int>(integer_at(change, "type", 1, 3))});
}

void from_json(const json& j, did_open_params& p) {
    const json& item = field(j, "textDocument", json_shape::object);
    p.text_document.uri = string_field(item, "uri");
    p.text_document.text = string_field(item, "text");
    p.text_document.version = version_at(item);
}

void from_json(const json& j, did_change_params& p) {
    // This line must stay before the next: it refuses a missing textDocument or one that is not an
    // object, and so makes the unchecked subscript below valid.
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
    p.version = version_at(j["textDocument"]);
    // The changes keep their order, since the protocol applies each one to the text the previous
    // one left.
    for (const json& change : field(j, "contentChanges", json_shape::array)) {
        text_document_content_change one;
        one.text = string_field(change, "text");
        // Without a range, `text` is the whole new document. A range that is present must be
        // complete; even null is refused.
        if (change.contains("range")) one.range = object_field<lsp_range>(change, "range");
        p.content_changes.push_back(std::move(one));
    }
}

// Any text sent with the save is not read; the server's capabilities ask for none, with
// includeText false.
void from_json(const json& j, did_save_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
}

void from_json(const json& j, did_close_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
}

void from_json(const json& j, document_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
}

void from_json(const json& j, text_document_position_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
    p.position = object_field<lsp_position>(j, "position");
}

void from_json(const json& j, code_action_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
    p.range = object_field<lsp_range>(j, "range");
}

// The options must be well formed, though their tab width is not used: the
// width is the .editorconfig's or the server's, as blockcfg-fmt's is.
void from_json(const json& j, formatting_params& p) {
    p.text_document = object_field<text_document_identifier>(j, "textDocument");
    // Called only for its refusal, the number being dropped: a tabSize of 4 passes, -1 or "4" is
    // refused, and a missing one is accepted.
    if (j.contains("options") && j["options"].contains("tabSize")) integer_at(j["options"], "tabSize", 0, uinteger_max);
}

void from_json(const json& j, range_formatting_params& p) {
    // Goes through formatting_params so that a bad tabSize is refused here just as it is for the
    // whole document.
    p.text_document = j.get<formatting_params>().text_document;
    p.range = object_field<lsp_range>(j, "range");
}

void from_json(const json& j, did_change_configuration_params& p) {
    // Without an object under "blockcfg", p.settings stays as it was constructed, so other
    // sections' changes carry no settings here.
    if (j.contains("settings") && j["settings"].is_object() && j["settings"].contains("blockcfg") &&
        j["settings"]["blockcfg"].is_object())
        p.settings = settings_of(j["settings"]["blockcfg"]);
}

void from_json(const json& j, execute_command_params& p) {
    p.command = text_at(j, "command").value_or("");
    // Only the first argument is read, and it is either the uri itself or an object with a "uri"
    // and settings beside it. With no arguments it is null, which gives an empty uri and no
    // settings instead of a refusal.
    json argument =
        j.contains("arguments") && j["arguments"].is_array() && !j["arguments"].empty() ? j["arguments"][0] : json();
    p.uri = argument.is_string() ? argument.get<std::string>() : text_at(argument, "uri").value_or("");
    p.settings = settings_of(argument);
}

// ---- To the client

void to_json(json& j, const lsp_position& p) { j = {{"line", p.line}, {"character", p.character}}; }

// The library makes an object of a braced list when each element is a pair that begins with a
// string; any element of another form would turn the whole into an array.
void to_json(json& j, const lsp_range& r) { j = {{"start", r.start}, {"end", r.end}}; }

void to_json(json& j, const lsp_text_edit& e) { j = {{"range", e.range}, {"newText", e.new_text}}; }

void to_json(json& j, const lsp_diagnostic& d) {
    j = {{"range", d.range}, {"severity", static_cast<int>(d.severity)}, {"source", d.source}, {"message", d.message}};
    if (d.code) j["code"] = *d.code;
    if (d.code_description) j["codeDescription"] = {{"href", *d.code_description}};
    // Returns before the key is made, so a diagnostic without related places carries no
    // relatedInformation at all.
    if (d.related_information.empty()) return;
    json related = json::array();
    for (const diagnostic_related_information& r : d.related_information)
        related.push_back(
            {{"location", {{"uri", r.location.uri}, {"range", r.location.range}}}, {"message", r.message}});
    j["relatedInformation"] = std::move(related);
}

void to_json(json& j, const publish_diagnostics_params& p) {
    // The list is written even when it is empty: in the protocol an empty array is what clears the
    // diagnostics shown before.
    j = {{"uri", p.uri}, {"diagnostics", p.diagnostics}};
    if (p.version) j["version"] = *p.version;
}

// A capability is true, or the options its method is offered with.
json capability_options(const std::string& capability, const initialize_result& r) {
    if (capability == "textDocumentSync")
        return {{"openClose", true}, {"change", static_cast<int>(r.change)}, {"save", {{"includeText", false}}}};
    if (capability == "codeActionProvider") return {{"codeActionKinds", r.code_action_kinds}};
    if (capability == "executeCommandProvider") return {{"commands", r.commands}};
    if (capability == "renameProvider") return {{"prepareProvider", true}};
    if (capability == "completionProvider") return {{"resolveProvider", false}};
    if (capability == "semanticTokensProvider")
        return {{"legend", {{"tokenTypes", r.token_types}, {"tokenModifiers", r.token_modifiers}}}, {"full", true}};
    // Any capability not named above is offered without options, so one that needs options must
    // get its own branch.
    return true;
}

void to_json(json& j, const initialize_result& r) {
    json capabilities = {{"positionEncoding", r.position_encoding}};
    // The keys come from r.capabilities, so a branch in capability_options has an effect only once
    // its name is in that list.
    for (const std::string& capability : r.capabilities) capabilities[capability] = capability_options(capability, r);
    j = {{"capabilities", std::move(capabilities)},
         {"serverInfo", {{"name", r.server_name}, {"version", r.server_version}}}};
}

void to_json(json& j, const document_symbol& s) {
    j = {{"name", s.name},
         {"kind", static_cast<int>(s.kind)},
         {"range", s.range},
         {"selectionRange", s.selection_range}};
    if (s.detail) j["detail"] = *s.detail;
    if (s.children) j["children"] = *s.children;
}

// Has a twin in protocol_text.cpp's write_json for folding ranges; the two must keep the same
// members.
void to_json(json& j, const folding_range& f) { j = {{"startLine", f.start_line}, {"endLine", f.end_line}}; }

void to_json(json& j, const hover_result& h) {
    j = {{"contents", {{"kind", h.contents.kind}, {"value", h.contents.value}}}, {"range", h.range}};
}

void to_json(json& j, const code_action& a) {
    j = {{"title", a.title},
         {"kind", a.kind},
         {"diagnostics", a.diagnostics},
         {"isPreferred", a.is_preferred},
         {"edit", a.edit}};
}

void to_json(json& j, const translation_result& r) {
    j = {{"uri", r.uri}, {"started", r.started}, {"status", r.status}, {"output", r.output}, {"message", r.message}};
    if (r.files) j["files"] = *r.files;
    // The failure key has three states: absent when nothing failed, an object with the message
    // when the cause is known, and null when it failed without one.
    if (!r.failed) return;
    if (r.failure) {
        j["failure"] = {{"message", r.failure->message}};
        if (r.failure->range) j["failure"]["range"] = *r.failure->range;
    } else {
        j["failure"] = nullptr;
    }
}

void to_json(json& j, const lsp_location& l) { j = {{"uri", l.uri}, {"range", l.range}}; }

void to_json(json& j, const document_highlight& h) { j = {{"range", h.range}, {"kind", h.kind}}; }

void to_json(json& j, const prepare_rename_result& r) { j = {{"range", r.range}, {"placeholder", r.placeholder}}; }

void to_json(json& j, const workspace_edit& e) {
    // Starts as an object because a default json is null: a rename that changes nothing must send
    // {"changes": {}}.
    json changes = json::object();
    for (const auto& [uri, edits] : e.changes) changes[uri] = edits;
    j = {{"changes", std::move(changes)}};
}

void to_json(json& j, const completion_item& c) {
    j = {{"label", c.label}, {"kind", static_cast<int>(c.kind)}};
    if (c.detail) j["detail"] = *c.detail;
    if (c.insert_text) j["insertText"] = *c.insert_text;
    // Left out for other items, which the protocol then has the client insert as plain text.
    if (c.snippet) {
        j["insertTextFormat"] = 2;
        j["insertTextMode"] = 2;
    }
}

void to_json(json& j, const completion_list& l) { j = {{"isIncomplete", l.is_incomplete}, {"items", l.items}}; }

void to_json(json& j, const inlay_hint& h) {
    j = {{"position", h.position}, {"label", h.label}, {"paddingLeft", true}};
}

void to_json(json& j, const semantic_tokens& t) { j = {{"data", t.data}}; }

void to_json(json& j, const symbol_information& s) {
    j = {{"name", s.name},
         {"kind", static_cast<int>(s.kind)},
         {"location", s.location},
         {"containerName", s.container_name}};
}
