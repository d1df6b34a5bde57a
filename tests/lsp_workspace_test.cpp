// The language server across a workspace's scripts: definitions,
// references, rename, completion, hints, tokens and the checks together,
// each against what the translator makes of the scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "check/settings_files.h"
#include "lsp/file_uris.h"
#include "lsp/script_index.h"
#include "tests/lsp_client.h"
#include "tests/random_sources.h"
#include "tests/test_files.h"
#include "tests/translation_of.h"

using json = nlohmann::json;
using namespace lsp_client;
namespace fs = std::filesystem;

namespace {

const std::string menu_script =
    "function menu_show\n"
    "{\n"
    "  sp_sc_flow_if menu_open\n"
    "  {\n"
    "    sp_sc_exec_cvar hud_flash\n"
    "  }\n"
    "  else\n"
    "  {\n"
    "    bind m \"sp_sc_exec_cvar menu_show_1\"\n"
    "  }\n"
    "}\n";

const std::string hud_script =
    "// the HUD\n"
    "function hud_flash\n"
    "{\n"
    "  sp_sc_flow_while \"sp_sc_exec_cvar menu_show\"\n"
    "  {\n"
    "    sp_sc_exec_cvar menu_show\n"
    "  }\n"
    "  menu_show\n"
    "}\n";

// A folder of scripts, removed at the end.
struct scratch_folder {
    // The process tag keeps test programs running side by side apart, but two of these alive in
    // one process would share the path, and the first destroyed would delete the other's files.
    // Hold one at a time and pass it by reference, since a copy's destructor deletes the folder
    // too.
    fs::path path = fs::temp_directory_path() / ("blockcfg-workspace-" + process_tag());
    scratch_folder() {
        // Files left by a run that ended before its destructor would otherwise be indexed as
        // scripts of the workspace and add to the counts the tests expect.
        fs::remove_all(path);
        // write_bytes gets paths below "hud" and ".cache" in the tests, so both folders are made
        // up front, along with the root above them.
        fs::create_directories(path / "hud");
        fs::create_directories(path / ".cache");
    }
    ~scratch_folder() { fs::remove_all(path); }
    // The name may hold a subfolder, as in "hud/hud.src". generic_string gives forward slashes on
    // every platform, so the URI can be compared as text with the ones the server sends.
    std::string uri(const std::string& name) const { return uri_of_path((path / name).generic_string()); }
};

// Starts a server with the folder as its only workspace folder. Files written before the call are
// there when it initializes. Later changes on disk are announced by the tests with
// didChangeWatchedFiles.
lsp_server workspace_server(const scratch_folder& folder, json capabilities = json::object()) {
    lsp_server server;
    // The reply is dropped, and id 0 leaves the numbers from 1 to the tests. json::array is
    // spelled out so that the single folder is sent as a list of one object, which the protocol
    // asks for.
    request(server, 0, "initialize",
            {{"capabilities", capabilities},
             {"workspaceFolders", json::array({{{"uri", uri_of_path(folder.path.generic_string())}, {"name", "w"}}})}});
    return server;
}

// The parameters shared by the requests that ask about one place: definition, highlight,
// completion and prepareRename. A rename adds its new name with with_name.
json at(const std::string& uri, std::size_t line, std::size_t character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
}

json with_name(json params, const std::string& name) {
    params["newName"] = name;
    return params;
}

// A text with the edits of one document applied, last first.
std::string apply_edits(std::string text, json edits) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    // Adds the character to the line's start as a count of bytes. That equals the protocol's count
    // only for ASCII text, which both scripts given to apply_edits are.
    auto offset = [&](const json& p) {
        return starts[p["line"].get<std::size_t>()] + p["character"].get<std::size_t>();
    };
    std::vector<json> sorted(edits.begin(), edits.end());
    // Going from the end backwards, a replacement of another length shifts only text already dealt
    // with, so the offsets of the edits still to come stay right. Going forwards, menu_show to
    // menu_enter would push each later edit on its line or below one character off.
    std::sort(sorted.begin(), sorted.end(),
              [&](const json& a, const json& b) { return offset(a["range"]["start"]) > offset(b["range"]["start"]); });
    for (const json& e : sorted) {
        std::size_t from = offset(e["range"]["start"]), to = offset(e["range"]["end"]);
        text.replace(from, to - from, e["newText"].get<std::string>());
    }
    return text;
}

// The renaming by hand that the server's edits are held against. It replaces plain text, so
// menu_show_1 becomes menu_enter_1 as well, which is how the calls of nested blocks come into the
// comparison.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, since an empty string is found at every position
    // and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(lsp_workspace, definitions_and_references_reach_across_the_scripts) {
    scratch_folder folder;
    write_bytes(folder.path / "hud" / "hud.src", hud_script);
    write_bytes(folder.path / ".cache" / "old.src", "function hud_flash\n{\n}\n");  // hidden: not a script
    lsp_server server = workspace_server(folder);
    std::string menu = folder.uri("menu.src"), hud = folder.uri("hud/hud.src");
    open_document(server, menu, menu_script);

    // Character 22 lies inside hud_flash, which begins at 20 after four blanks, the keyword and a
    // space. One result also shows that the second hud_flash, in the hidden folder, was not
    // indexed.
    json found = request(server, 1, "textDocument/definition", at(menu, 4, 22))["result"];
    ASSERT_EQ(found.size(), 1u) << found.dump();
    EXPECT_EQ(found[0]["uri"], hud);
    // The range starts at the name, behind the nine characters of "function ", and not at the
    // start of the line.
    EXPECT_EQ(found[0]["range"]["start"], position(1, 9));
    // A nested block's variable leads to the line that opens the block.
    found = request(server, 2, "textDocument/definition", at(menu, 8, 30))["result"];
    ASSERT_EQ(found.size(), 1u) << found.dump();
    EXPECT_EQ(found[0]["range"]["start"], position(2, 0));

    // Every call, in a condition, a loop's body and a quoted bind, and the
    // word -Wbare-call takes for one.
    json refs = request(server, 3, "textDocument/references",
                        {{"textDocument", {{"uri", menu}}},
                         {"position", position(0, 12)},
                         {"context", {{"includeDeclaration", true}}}})["result"];
    std::vector<std::string> places;
    for (const json& r : refs)
        places.push_back(r["uri"].get<std::string>().substr(r["uri"].get<std::string>().rfind('/') + 1) + ":" +
                         std::to_string(r["range"]["start"]["line"].get<int>()));
    EXPECT_EQ(places, (std::vector<std::string>{"menu.src:0", "hud.src:3", "hud.src:5", "hud.src:7"}));

    // Highlights stay within the document asked about, so of the four places only the header is
    // left. Kind 3 is the protocol's "write", here given to the declaration.
    json highlights = request(server, 4, "textDocument/documentHighlight", at(menu, 0, 12))["result"];
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_EQ(highlights[0]["kind"], 3);

    // The query is matched as letters in order, not as a piece of the name: h, f and l occur in
    // hud_flash with others between them. menu_show has no f and drops out.
    json symbols = request(server, 5, "workspace/symbol", {{"query", "hfl"}})["result"];
    ASSERT_EQ(symbols.size(), 1u) << symbols.dump();
    EXPECT_EQ(symbols[0]["name"], "hud_flash");
    EXPECT_EQ(symbols[0]["containerName"], "hud/hud.src");

    // A script deleted on disk is no longer found.
    fs::remove(folder.path / "hud" / "hud.src");
    // Type 3 means deleted. The file has to be gone from disk before the notification is sent, so
    // that the server cannot read it again when it looks.
    notify(server, "workspace/didChangeWatchedFiles", {{"changes", json::array({{{"uri", hud}, {"type", 3}}})}});
    EXPECT_TRUE(request(server, 6, "textDocument/definition", at(menu, 4, 22))["result"].empty());
}

// A rename gives the scripts a writer renaming by hand would write, and so
// the same files from the translator: headers, calls anywhere on a line,
// calls of the function's nested blocks, and the word -Wbare-call names.
TEST(lsp_workspace, a_rename_writes_what_renaming_by_hand_writes) {
    scratch_folder folder;
    write_bytes(folder.path / "hud" / "hud.src", hud_script);
    lsp_server server = workspace_server(folder);
    std::string menu = folder.uri("menu.src"), hud = folder.uri("hud/hud.src");
    open_document(server, menu, menu_script);
    json prepared = request(server, 1, "textDocument/prepareRename", at(menu, 0, 10))["result"];
    EXPECT_EQ(prepared["placeholder"], "menu_show");
    // From a call, in a script opened after the one that defines it.
    open_document(server, hud, hud_script);
    prepared = request(server, 1, "textDocument/prepareRename", at(hud, 5, 22))["result"];
    EXPECT_EQ(prepared["placeholder"], "menu_show");

    // send is used in place of request because the test needs everything the server writes in
    // answer: first the reply with the edits, then a message to the user. The size check guards
    // the two indexes used after it.
    std::vector<json> replies = send(server, {{"jsonrpc", "2.0"},
                                              {"id", 2},
                                              {"method", "textDocument/rename"},
                                              {"params", with_name(at(hud, 5, 22), "menu_enter")}});
    ASSERT_EQ(replies.size(), 2u);
    json changes = replies[0]["result"]["changes"];
    // The expected text is computed from the script and not written out, so the comparison covers
    // both directions: a place the server missed and an edit it should not have made each give a
    // different text.
    EXPECT_EQ(apply_edits(menu_script, changes[menu]), replace_all(menu_script, "menu_show", "menu_enter"));
    EXPECT_EQ(apply_edits(hud_script, changes[hud]), replace_all(hud_script, "menu_show", "menu_enter"));
    // The reply says which output file changes its name.
    std::string message = replies[1]["params"]["message"];
    // Output names are built from the script's name and the function's, so menu_show in menu.src
    // gives menu_menu_show.cfg. Anything outside the scripts that loads the old file by name needs
    // to know of the change.
    EXPECT_NE(message.find("menu_menu_show.cfg"), std::string::npos) << message;
    EXPECT_NE(message.find("menu_menu_enter.cfg"), std::string::npos) << message;
}

TEST(lsp_workspace, a_rename_to_a_name_that_cannot_be_one_is_refused_with_why) {
    scratch_folder folder;
    // Menu_Close exists only in this file on disk, so the refusal in the last row of the table
    // shows that names are compared with scripts no editor has open, and without regard to letter
    // case.
    write_bytes(folder.path / "hud" / "hud.src", hud_script + "function Menu_Close\n{\n}\n");
    lsp_server server = workspace_server(folder);
    std::string menu = folder.uri("menu.src");
    open_document(server, menu, menu_script);
    // Each new name is paired with a piece of the reason expected for it. The first rows break a
    // rule about the name itself; the last two are well formed and fail only because of functions
    // that exist already.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "it is empty"},
        {"menu close", "white space"},
        {"menu(x)", "'('"},
        {"cfg/menu", "another folder"},
        {"menu$x", "escaped"},
        {"a;b", "';'"},
        {"hud_flash", "is already a function in hud/hud.src"},
        {"menu_close", "differs only in letter case from the function 'Menu_Close'"},
    };
    for (const auto& [name, why] : refused) {
        json reply = request(server, 1, "textDocument/rename", with_name(at(menu, 0, 10), name));
        ASSERT_TRUE(reply.contains("error")) << name;
        // -32803 is the protocol's "request failed": the request was well formed but cannot be
        // carried out, and editors show its message to the user.
        EXPECT_EQ(reply["error"]["code"], -32803);
        EXPECT_NE(reply["error"]["message"].get<std::string>().find(why), std::string::npos)
            << name << ": " << reply["error"]["message"];
    }
    // A nested block is renamed with its function, and a console variable
    // that no script defines is not the server's to rename.
    json block = request(server, 2, "textDocument/prepareRename", at(menu, 8, 30));
    EXPECT_NE(block["error"]["message"].get<std::string>().find("rename the function 'menu_show'"), std::string::npos);
    json foreign =
        request(server, 3, "textDocument/prepareRename", at(menu, 2, 18));  // the condition's variable, no call
    EXPECT_EQ(foreign["error"]["code"], -32803);
}

// Where a folder is open, the scripts are checked together: a misspelt
// call of another script's function, and a function two scripts define,
// which is published on the script no editor has open.
TEST(lsp_workspace, the_checks_together_reach_every_script_concerned) {
    scratch_folder folder;
    write_bytes(folder.path / "hud" / "hud.src", hud_script);
    // The client says it can show a link with a diagnostic's code. The test reads only the codes,
    // places and notes, not the message texts.
    lsp_server server =
        workspace_server(folder, json{{"textDocument", {{"publishDiagnostics", {{"codeDescriptionSupport", true}}}}}});
    std::string menu = folder.uri("menu.src"), hud = folder.uri("hud/hud.src");
    // The call is misspelt first and the second hud_flash is appended after, so the replacement
    // cannot touch the new header. The menu then holds an unknown call and a function that the
    // script on disk defines too.
    std::vector<json> published =
        open_document(server, menu,
                      replace_all(menu_script, "sp_sc_exec_cvar hud_flash", "sp_sc_exec_cvar hud_flsh") +
                          "function hud_flash\n{\n}\n");
    // Codes are gathered by document in the order published, so the comparisons below check their
    // order as well as their presence.
    std::map<std::string, std::vector<std::string>> codes;
    for (const json& p : published)
        for (const json& d : p["params"]["diagnostics"]) codes[p["params"]["uri"]].push_back(d["code"]);
    EXPECT_EQ(codes[menu], (std::vector<std::string>{"unknown-call"}));
    // The clash is reported on the HUD script although the menu was the one opened. bare-call
    // comes from the lone menu_show in the HUD script, which is known as a function only because
    // the two are checked together.
    EXPECT_EQ(codes[hud], (std::vector<std::string>{"script-clash", "bare-call"}));
    // Its note stands in the other script.
    for (const json& p : published) {
        if (p["params"]["uri"] != hud) continue;
        EXPECT_EQ(p["params"]["diagnostics"][0]["relatedInformation"][0]["location"]["uri"], menu);
    }

    // Mended in the editor, the other script is published again, without
    // the clash.
    published = notify(server, "textDocument/didChange",
                       {{"textDocument", {{"uri", menu}, {"version", 2}}},
                        {"contentChanges", json::array({{{"text", menu_script}}})}});
    codes.clear();
    for (const json& p : published) {
        // Naming the key makes an entry even when the list of diagnostics is empty. Without this a
        // document published as clear would not be counted, and the size check of 2 below would
        // fail for the menu.
        codes[p["params"]["uri"]];
        for (const json& d : p["params"]["diagnostics"]) codes[p["params"]["uri"]].push_back(d["code"]);
    }
    EXPECT_EQ(codes.size(), 2u);
    EXPECT_TRUE(codes[menu].empty());
    EXPECT_EQ(codes[hud], (std::vector<std::string>{"bare-call"}));
}

TEST(lsp_workspace, completion_offers_the_workspaces_names_and_the_blocks_as_the_formatter_lays_them_out) {
    scratch_folder folder;
    write_bytes(folder.path / "hud" / "hud.src", hud_script);
    lsp_server server = workspace_server(folder);
    std::string menu = folder.uri("menu.src");
    open_document(server, menu, menu_script + "function f\n{\n  sp_sc_exec_cvar hu\n  menu_show\n  sp\n}\n");
    auto labels = [](const json& items) {
        std::vector<std::string> out;
        for (const json& item : items) out.push_back(item["label"]);
        return out;
    };
    json names = request(server, 1, "textDocument/completion", at(menu, 13, 20))["result"]["items"];
    // hud_flash_1 is the loop's block in the HUD script: nested blocks are offered beside
    // functions, under the names the translator gives them.
    ASSERT_EQ(labels(names), (std::vector<std::string>{"hud_flash", "hud_flash_1"}));
    EXPECT_EQ(names[0]["detail"], "hud/hud.src");
    json blocks = request(server, 2, "textDocument/completion",
                          at(menu, 13, 20))["result"];  // the same place again: the same answer
    EXPECT_EQ(labels(blocks["items"]), labels(names));

    // Character 4 is the end of "sp", at the start of a statement inside a function. Control
    // keywords fit there, while "function" does not, since functions are not nested.
    json starts = request(server, 3, "textDocument/completion", at(menu, 15, 4))["result"]["items"];
    std::vector<std::string> offered = labels(starts);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "sp_sc_flow_if"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "function"), offered.end());
    for (const json& item : starts) {
        if (item["label"] != "conditional with else") continue;
        // This is snippet text: $1 with its placeholder is visited first, then $2, and $0 is where
        // the cursor ends. The braces stand on lines of their own with two blanks of indent
        // inside.
        EXPECT_EQ(item["insertText"], "sp_sc_flow_if ${1:condition}\n{\n  $2\n}\nelse\n{\n  $0\n}");
    }
    json top = request(server, 4, "textDocument/completion", at(menu, 11, 0))["result"]["items"];
    EXPECT_EQ(labels(top), (std::vector<std::string>{"function", "function"}));
}

// The settings file above a document says which warnings it shows and
// which are errors, as it says for blockcfg-check; a change of the file
// shows at once, and a file that cannot be taken is said once.
TEST(lsp_workspace, the_settings_file_above_a_script_decides_its_warnings) {
    scratch_folder folder;
    // The escapes are the UTF-8 bytes of curly double quotes, which give typographic-quote. The
    // bare g below them gives bare-call. Each stage of the test turns one or both of these on or
    // off.
    const std::string text = "function f\n{\n  say \xe2\x80\x9chi\xe2\x80\x9d\n  g\n}\nfunction g\n{\n}\n";
    write_bytes(folder.path / "hud" / "a.src", text);
    write_bytes(folder.path / ".blockcfg.toml",
                "[check]\nwarnings = [\"-Werror=typographic-quote\"]\n\n"
                "[[check.paths]]\nfiles = [\"hud/**\"]\nwarnings = [\"-Wno-bare-call\"]\n");
    lsp_server server = workspace_server(folder);
    // Set before the script is opened, because the first publish is already expected to follow the
    // settings file.
    server.apply_settings = apply_settings;
    notify(server, "initialized", json::object());
    // Puts the script's diagnostics into one string as "code:severity ", where 1 is an error and 2
    // a warning. The method is tested first because other messages, such as the one about a broken
    // settings file, come in the same list and need not have a uri.
    auto shown = [&](const std::vector<json>& published) {
        std::string all;
        for (const json& p : published)
            if (p["method"] == "textDocument/publishDiagnostics" && p["params"]["uri"] == folder.uri("hud/a.src"))
                for (const json& d : p["params"]["diagnostics"])
                    all += d["code"].get<std::string>() + ":" + std::to_string(d["severity"].get<int>()) + " ";
        return all;
    };
    EXPECT_EQ(shown(open_document(server, folder.uri("hud/a.src"), text)), "typographic-quote:1 ");
    write_bytes(folder.path / ".blockcfg.toml", "[check]\nwarnings = [\"-Wno-typographic-quote\"]\n");
    std::vector<json> again =
        notify(server, "workspace/didChangeWatchedFiles",
               {{"changes", json::array({{{"uri", folder.uri(".blockcfg.toml")}, {"type", 2}}})}});
    // The new file has no table for hud, so bare-call is back at its usual severity, and the quote
    // is gone. The open script is published again though its own text did not change.
    EXPECT_EQ(shown(again), "bare-call:2 ");
    write_bytes(folder.path / ".blockcfg.toml", "[check]\nwarnings = [\"-Wbare-cal\"]\n");
    std::vector<json> broken =
        notify(server, "workspace/didChangeWatchedFiles",
               {{"changes", json::array({{{"uri", folder.uri(".blockcfg.toml")}, {"type", 2}}})}});
    // With the settings refused, neither the flags of this file nor those of the one before it
    // hold: both warnings show at their usual severity.
    EXPECT_EQ(shown(broken), "typographic-quote:2 bare-call:2 ");
    std::size_t told = 0;
    for (const json& message : broken)
        if (message["method"] == "window/showMessage") {
            ++told;
            // The place counts from 1. In `warnings = ["-Wbare-cal"]` on the second line, column
            // 13 is the opening quote of the flag.
            EXPECT_NE(message["params"]["message"].get<std::string>().find(".blockcfg.toml:2:13: error: '-Wbare-cal'"),
                      std::string::npos)
                << message;
        }
    EXPECT_EQ(told, 1u);
}

}  // namespace

// The hints, the tokens and the message that names a warning, in one
// document without a folder.
TEST(lsp_names, hints_name_each_block_as_the_translator_does) {
    lsp_server server = initialized();
    std::string uri = "file:///work/menu.src";
    open_document(server, uri, menu_script);
    json hints = request(
        server, 1, "textDocument/inlayHint",
        {{"textDocument", {{"uri", uri}}}, {"range", {{"start", position(0, 0)}, {"end", position(20, 0)}}}})["result"];
    std::vector<std::string> labels;
    for (const json& h : hints)
        labels.push_back(std::to_string(h["position"]["line"].get<int>()) + " " + h["label"].get<std::string>());
    EXPECT_EQ(labels, (std::vector<std::string>{"1 menu_show", "3 menu_show_1", "7 menu_show_2"}));
    notify(server, "workspace/didChangeConfiguration", {{"settings", {{"blockcfg", {{"inlayHints", false}}}}}});
    EXPECT_TRUE(request(server, 2, "textDocument/inlayHint",
                        {{"textDocument", {{"uri", uri}}},
                         {"range", {{"start", position(0, 0)}, {"end", position(20, 0)}}}})["result"]
                    .empty());
}

TEST(lsp_names, tokens_mark_keywords_names_calls_and_comments) {
    lsp_server server = initialized();
    std::string uri = "file:///work/hud.src";
    open_document(server, uri, hud_script);
    json data =
        request(server, 1, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}})["result"]["data"];
    std::vector<std::string> tokens;
    std::size_t line = 0, column = 0;
    std::vector<std::string> lines;
    // A line counts only when a newline ends it, which holds for all of hud_script.
    for (std::size_t from = 0, to; (to = hud_script.find('\n', from)) != std::string::npos; from = to + 1)
        lines.push_back(hud_script.substr(from, to - from));
    // The server sends types as numbers, and this array turns them back into words. Its order has
    // to be that of the legend the server announces.
    const char* types[] = {"keyword", "function", "variable", "comment"};
    // Five numbers make a token: lines down, characters along, length, type and modifiers. The
    // last is not looked at here.
    for (std::size_t i = 0; i + 4 < data.size() + 0; i += 5) {
        std::size_t dl = data[i], dc = data[i + 1];
        line += dl;
        column = dl ? dc : column + dc;
        tokens.push_back(std::string(types[data[i + 3].get<int>()]) + " " +
                         lines[line].substr(column, data[i + 2].get<std::size_t>()));
    }
    // The call inside the loop's quoted condition is marked like the one in the body, while the
    // bare menu_show near the end gets no token.
    EXPECT_EQ(tokens,
              (std::vector<std::string>{"comment // the HUD", "keyword function", "function hud_flash",
                                        "keyword sp_sc_flow_while", "keyword sp_sc_exec_cvar", "variable menu_show",
                                        "keyword sp_sc_exec_cvar", "variable menu_show"}));
}

TEST(lsp_names, a_warning_names_itself_where_the_client_shows_no_link) {
    std::string source = "function f\n{\n  sp_sc_flow_if x\n  {\n  }\n\n  else\n  {\n  }\n}\n";
    // The reference address is set both times, so only the client's ability to show it differs.
    // Without it the warning's name has to stand in the message, as "[-W", the code and "]".
    for (bool link : {false, true}) {
        lsp_server server =
            initialized({{"textDocument", {{"publishDiagnostics", {{"codeDescriptionSupport", link}}}}}});
        // Sent before the script is opened, so that the first publish, the one looked at here, is
        // made with the setting in force.
        lsp_client::notify(server, "workspace/didChangeConfiguration",
                           {{"settings", {{"blockcfg", {{"diagnosticReference", "https://x/d.html"}}}}}});
        json d = open_document(server, "file:///w/a.src", source)[0]["params"]["diagnostics"][0];
        ASSERT_EQ(d["severity"], 2) << d.dump();
        std::string message = d["message"];
        EXPECT_EQ(message.ends_with("[-W" + d["code"].get<std::string>() + "]"), !link) << message;
    }
}

// The client's own -W flags (its setting "warnings") take effect as a
// command line's do: a warning turned off goes, one made an error shows as
// one, and what changes them publishes again; a flag that names no warning
// is said once, the others taken.
TEST(lsp_names, the_clients_warning_flags_decide_what_shows) {
    // The lone f in g is the single thing to warn about, so one severity in the list stands for
    // the whole result.
    std::string source = "function f\n{\n  say hi\n}\nfunction g\n{\n  f\n}\n";
    lsp_server server = initialized({});
    auto severities = [](const json& published) {
        std::vector<int> out;
        for (const json& d : published["params"]["diagnostics"]) out.push_back(d["severity"].get<int>());
        return out;
    };
    json opened = open_document(server, "file:///w/a.src", source);
    ASSERT_EQ(severities(opened[0]), std::vector<int>{2});
    // The code is read from the diagnostic, so the flag that turns it off below is built from the
    // name the server itself uses.
    std::string name = opened[0]["params"]["diagnostics"][0]["code"];
    auto configure = [&](json flags) {
        return lsp_client::notify(server, "workspace/didChangeConfiguration",
                                  {{"settings", {{"blockcfg", {{"warnings", flags}}}}}});
    };
    std::vector<json> errors = configure({"-Werror"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(severities(errors[0]), std::vector<int>{1});
    // Three flags at once: the warning is off although -Werror stands before it, and the misspelt
    // flag keeps neither of the others from working.
    std::vector<json> off = configure({"-Werror", "-Wno-" + name, "-Wbare-cal"});
    std::size_t shown = 0, said = 0;
    for (const json& message : off) {
        if (message["method"] == "textDocument/publishDiagnostics") {
            // An empty list still has to be published, because an editor keeps showing the old
            // diagnostics until a new list replaces them.
            ++shown;
            EXPECT_TRUE(message["params"]["diagnostics"].empty()) << message.dump();
        } else if (message["method"] == "window/showMessage") {
            ++said;
            EXPECT_NE(message["params"]["message"].get<std::string>().find("'-Wbare-cal'"), std::string::npos);
        }
    }
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ(said, 1u);
    // Nothing at all may come back, neither a publish nor the message about the misspelt flag,
    // since the flags equal those already in force.
    EXPECT_TRUE(configure({"-Werror", "-Wno-" + name, "-Wbare-cal"}).empty()) << "the same flags publish again";
}

// The index's blocks are the translator's: the same names in the same
// order, each found by its name, on random scripts.
TEST(lsp_names, every_block_the_translator_creates_is_found_by_its_name) {
    std::mt19937 random(test_seed(20270102));
    fs::path dir = fs::temp_directory_path() / ("blockcfg-index-" + process_tag());
    for (int round = 0; round < 200; ++round) {
        std::string source = random_source(random, round % 2 == 0);
        std::string translated = translation_of(dir, source);
        std::vector<std::string> created;
        const std::string creating = "Creating '";
        // The translator's output names each file it makes as "Creating '...'" at a line's end.
        // Cutting at the quote followed by a newline keeps a quote inside a name from ending it
        // early.
        for (std::size_t at = translated.find(creating); at != std::string::npos;
             at = translated.find(creating, at + 1)) {
            std::size_t from = at + creating.size();
            created.push_back(translated.substr(from, translated.find("'\n", from) - from));
        }
        script_index index = index_script(source);
        std::vector<std::string> named;
        for (std::size_t b = 0; b < index.blocks.size(); ++b) named.push_back(block_name(index, b));
        // Comparing the lists whole checks count, order and spelling together. The source is
        // printed on failure because it is random.
        ASSERT_EQ(named, created) << source;
        for (std::size_t b = 0; b < index.blocks.size(); ++b) {
            found_names found = find_called(index, named[b]);
            // A block without a parent is a function and is looked for among the functions found;
            // a nested one has to come back as a block.
            bool is_function = index.blocks[b].parent == indexed_block::none;
            EXPECT_TRUE(is_function ? !found.functions.empty() : found.block.has_value()) << named[b] << "\n" << source;
            if (!is_function && found.block) {
                // Names are compared, not indexes, so the check also holds where two blocks of a
                // script share a name.
                EXPECT_EQ(block_name(index, *found.block), named[b]);
            }
        }
    }
    fs::remove_all(dir);
}

// Typing into a document gives, edit after edit, what opening its text
// afresh gives: whatever the server follows of an edit and whatever it
// checks again, alone and among the scripts of a folder.
TEST(lsp_names, every_edit_publishes_what_a_fresh_check_publishes) {
    std::mt19937 random(test_seed(20270104));
    // Offsets into the text are bytes, so the client asks for UTF-8 positions. The protocol's
    // default counts UTF-16 units, which differ as soon as a line holds a letter outside ASCII.
    json utf8 = {{"general", {{"positionEncodings", {"utf-8"}}}}};
    const std::string pieces[] = {"x", " ", "\"", "y z", "{", "}", "\n", "\\", ""};
    scratch_folder folder;
    write_bytes(folder.path / "hud" / "other.src", "function other_menu\n{\n  sp_sc_exec_cvar f1\n}\n");
    for (int round = 0; round < 12; ++round) {
        bool together = round % 2 == 1;
        // The edited server and the fresh one come from the same call, so they differ only in how
        // they reached the text. Odd rounds use the folder, where other_menu is defined in another
        // script; even rounds check the document alone.
        auto server_for = [&]() { return together ? workspace_server(folder, utf8) : initialized(utf8); };
        std::string text = "function g\n{\n  other_menu\n  other_menu now\n}\n" + random_correct_source(random) +
                           random_source(random, true);
        std::erase(text, '\r');  // positions here count lines by LF
        lsp_server server = server_for();
        std::string uri = folder.uri("typed.src");
        open_document(server, uri, text);
        for (int edit = 0; edit < 40; ++edit) {
            // The text must not be empty here. An edit removes one character at most, and the
            // fixed opening alone has 45, so 40 edits cannot use it up.
            std::size_t from = random() % text.size();
            // Either nothing or one byte is taken, then widened to a whole character below. With
            // the empty piece an edit only deletes, or changes nothing at all.
            std::size_t to = std::min(text.size(), from + random() % 2);
            // A letter is not cut in two: the client sends characters.
            auto inside = [&](std::size_t at) {
                return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
            };
            while (inside(from)) --from;
            while (inside(to)) ++to;
            std::string inserted = pieces[random() % std::size(pieces)];
            auto place = [&](std::size_t at) {
                std::size_t line = static_cast<std::size_t>(
                    std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
                std::size_t start = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
                return position(line, at - (start == std::string::npos ? 0 : start + 1));
            };
            json range = {{"start", place(from)}, {"end", place(to)}};
            // Both ends of the range are worked out and sent before the local text changes,
            // because they describe the document as the server still has it. Versions run on from
            // 2.
            std::vector<json> published =
                notify(server, "textDocument/didChange",
                       {{"textDocument", {{"uri", uri}, {"version", edit + 2}}},
                        {"contentChanges", json::array({{{"range", range}, {"text", inserted}}})}});
            text.replace(from, to - from, inserted);
            lsp_server fresh = server_for();
            std::vector<json> expected = open_document(fresh, uri, text);
            // Picks out the typed document, since with a folder other scripts may be published
            // too. If it was not published the result is null, which is not equal to an empty
            // list, so a missing publish is noticed.
            auto of_typed = [&](const std::vector<json>& all) {
                for (const json& p : all)
                    if (p["params"]["uri"] == uri) return p["params"]["diagnostics"];
                return json();
            };
            ASSERT_EQ(of_typed(published), of_typed(expected)) << together << "\n" << text;
        }
    }
}
