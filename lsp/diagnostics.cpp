// The checker's diagnostics, published for each document as it changes;
// where a folder is open, the workspace's scripts are checked together and
// each script concerned is published again when what it shows changed.
#include "lsp/diagnostics.h"

#include <algorithm>
#include <tuple>

#include "check/script_set.h"
#include "lsp/analysis.h"
#include "lsp/features.h"
#include "syntax/diagnostics.h"

// Turns the checker's results into protocol diagnostics and decides which scripts need a new
// publication. When scripts are checked together, check_workspace fills a cache per URI that
// diagnostics_of reads. shown_of then filters that list by the script's warning flags, and
// publication converts what is left through protocol_diagnostic. publish_changed compares
// fingerprints kept in server.workspace.published, so an unchanged script is not sent again unless
// it is the one being asked about. The cache is rebuilt only while together_current is false, so a
// change to a script shows only once that flag is cleared.
warning_flags document_warnings(lsp_server& server, const lsp_document& document) {
    warning_flags flags;
    std::string problem;
    // The order of the conditions matters: a document without a path skips the settings, and the
    // insert runs only after a failure. It succeeds once for each problem text, so the same
    // problem is not queued on every keystroke.
    if (server.apply_settings && !document.path.empty() &&
        !server.apply_settings(server.settings, document.path, flags, problem) &&
        server.settings_told.insert(problem).second)
        server.messages_to_show.push_back(format_message<diag::lsp_settings_problem>(problem));
    // The client's flags come last, as a command line's do; those that name
    // no warning were said when they came, and change nothing.
    for (const std::string& flag : server.client_warnings)
        if (flag.starts_with("-W")) apply_warning_flag(flags, std::string_view(flag).substr(2));
    return flags;
}

lsp_diagnostic protocol_diagnostic(const lsp_server& server, const source_map& map, const std::string& uri,
                                   const diagnostic& d, const note_locator& locate, const warning_flags* flags) {
    std::string name(name_of(d));
    bool warning = level_of(d) == severity::warning;
    // Without flags a warning stays a warning; an error is shown as an error either way.
    bool fails = !warning || (flags && fails_the_check(*flags, name));
    lsp_diagnostic out{map.range(d.where),
                       fails ? diagnostic_severity::error : diagnostic_severity::warning,
                       name,
                       std::nullopt,
                       "blockcfg-check",
                       d.message,
                       {}};
    const std::string& reference = server.diagnostic_reference;
    if (!reference.empty()) out.code_description = reference + "#" + name;
    // The tag follows the checker's level, not the severity shown: a warning named x raised to an
    // error still reads "message [-Wx]".
    if (warning && !(server.shows_code_description && out.code_description)) out.message += " [-W" + name + "]";
    for (const note& n : d.notes) {
        // An empty locator must be tested first, since calling an empty std::function throws.
        std::optional<lsp_location> elsewhere = n.file.empty() || !locate ? std::nullopt : locate(n);
        out.related_information.push_back({elsewhere.value_or(lsp_location{uri, map.range(n.where)}), n.message});
    }
    return out;
}

namespace {

// The scripts of the workspace checked together, as blockcfg-check checks
// the files it is given: each script's own check result lent to the
// checks, and given back with its own diagnostics.
void check_workspace(lsp_server& server) {
    lsp_workspace& workspace = server.workspace;
    if (workspace.together_current) return;
    workspace.together.clear();
    std::vector<workspace_document> scripts = workspace_documents(server);
    std::vector<checked_file> files;
    std::vector<std::vector<diagnostic>> alone;
    for (const workspace_document& script : scripts) {
        document_analysis& analysis = analysis_of(script.document, server.encoding);
        // Copied before the result is moved out below, because the checks together replace the
        // list with their own findings.
        alone.push_back(analysis.checked.diagnostics);
        // From here until the loop that gives results back, the script's analysis holds a
        // moved-from result and must not be read.
        files.push_back({script_name(server, script.uri, script.document), std::move(analysis.checked)});
    }
    check_together(files);
    // scripts, files and alone run in parallel, so index i has to mean the same script in all
    // three.
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // The joint findings must be taken out before the script's own list goes back in; the
        // other way round, the cache would receive the own list and the joint findings would be
        // lost.
        workspace.together[scripts[i].uri] = std::move(files[i].result.diagnostics);
        files[i].result.diagnostics = std::move(alone[i]);
        analysis_of(scripts[i].document, server.encoding).checked = std::move(files[i].result);
    }
    workspace.together_current = true;
}

// The tuple holds references, so it may be used only while the diagnostic lives. Notes take no
// part: two diagnostics that differ only in their notes count as the same.
auto key_of(const diagnostic& d) { return std::tie(d.where.from, d.where.to, d.id, d.message); }

// What a script that no editor has open shows: only what the checks
// together found beyond its own diagnostics, which its editor would show.
// Warnings the script's settings turn off are not shown.
std::vector<const diagnostic*> shown_of(lsp_server& server, const workspace_document& script,
                                        const warning_flags& flags) {
    // The pointers returned point into this list, so they hold only until the cache or the
    // analysis is rebuilt.
    const std::vector<diagnostic>& all = diagnostics_of(server, script.uri, script.document);
    auto off = [&](const diagnostic& d) {
        // An error is kept even if its name is among the disabled ones.
        return level_of(d) == severity::warning && flags.disabled.contains(name_of(d));
    };
    std::vector<const diagnostic*> shown;
    if (script.open) {
        for (const diagnostic& d : all)
            if (!off(d)) shown.push_back(&d);
        return shown;
    }
    // This works because check_workspace puts each script's own diagnostics back into its analysis
    // after the joint run.
    const std::vector<diagnostic>& own = analysis_of(script.document, server.encoding).checked.diagnostics;
    for (const diagnostic& d : all)
        if (!off(d) &&
            std::none_of(own.begin(), own.end(), [&](const diagnostic& o) { return key_of(o) == key_of(d); }))
            shown.push_back(&d);
    return shown;
}

// What a publication says, compared before it is made again.
std::string fingerprint(const std::vector<const diagnostic*>& shown, const warning_flags& flags) {
    // Stays empty when nothing is shown, which publish_changed relies on to tell whether a
    // vanished script has anything to clear.
    std::string print;
    for (const diagnostic* d : shown) {
        // A failing diagnostic from 10 to 14 with message m gives "10:14:E:m". The offsets make a
        // diagnostic that only moved count as changed, and the E does the same when settings turn
        // a warning into an error.
        print += std::to_string(d->where.from) + ":" + std::to_string(d->where.to) + ":" +
                 (fails_the_check(flags, name_of(*d)) ? "E:" : "") + d->message + "\n";
        for (const note& n : d->notes) print += n.file + ":" + std::to_string(n.where.from) + n.message + "\n";
    }
    return print;
}

publish_diagnostics_params publication(lsp_server& server, const workspace_document& script,
                                       const std::vector<const diagnostic*>& shown, const note_locator& locate,
                                       const warning_flags& flags) {
    const document_analysis& analysis = analysis_of(script.document, server.encoding);
    publish_diagnostics_params params{script.uri, std::nullopt, {}};
    if (script.open) params.version = script.document.version;
    for (const diagnostic* d : shown)
        params.diagnostics.push_back(protocol_diagnostic(server, analysis.map, script.uri, *d, locate, &flags));
    // An editor shows a few thousand at most; the last says what is left out.
    if (analysis.checked.more && script.open)
        params.diagnostics.push_back({analysis.map.range(0, 0),
                                      diagnostic_severity::information,
                                      std::nullopt,
                                      std::nullopt,
                                      "blockcfg-check",
                                      format_message<diag::lsp_more_diagnostics>(analysis.checked.more),
                                      {}});
    return params;
}

}  // namespace

const std::vector<diagnostic>& diagnostics_of(lsp_server& server, const std::string& uri, lsp_document& document) {
    if (checks_together(server)) {
        check_workspace(server);
        auto found = server.workspace.together.find(uri);
        // A document that is not among the workspace's scripts has no entry and falls back to its
        // own diagnostics.
        if (found != server.workspace.together.end()) return found->second;
    }
    return analysis_of(document, server.encoding).checked.diagnostics;
}

note_locator workspace_locator(lsp_server& server) {
    // The server is captured by reference, so the locator must not outlive it.
    return [&server](const note& n) -> std::optional<lsp_location> {
        for (const workspace_document& script : workspace_documents(server)) {
            // The name has to be built just as check_workspace built it for the checks, or no note
            // would find its script.
            if (script_name(server, script.uri, script.document) != n.file) continue;
            return lsp_location{script.uri, analysis_of(script.document, server.encoding).map.range(n.where)};
        }
        return std::nullopt;
    };
}

publish_diagnostics_params publish_diagnostics(lsp_server& server, const std::string& uri, lsp_document& document) {
    workspace_document script{uri, document, true};
    warning_flags flags = document_warnings(server, document);
    return publication(server, script, shown_of(server, script, flags), workspace_locator(server), flags);
}

published publish_changed(lsp_server& server, const std::string& uri, const std::vector<std::string>* only) {
    // Without joint checks one script cannot affect another, so only the given document is
    // published, and nothing if it is not open.
    if (!checks_together(server)) {
        auto open = server.documents.find(uri);
        if (open == server.documents.end()) return {};
        return {publish_diagnostics(server, uri, open->second)};
    }
    check_workspace(server);
    lsp_workspace& workspace = server.workspace;
    note_locator locate = workspace_locator(server);
    published out;
    std::map<std::string, std::string, std::less<>> now;
    for (const workspace_document& script : workspace_documents(server)) {
        if (only && std::find(only->begin(), only->end(), script.uri) == only->end()) {
            auto kept = workspace.published.find(script.uri);
            // The old print is carried over so that a later call still compares against what was
            // last sent. Its moved-from string is not read again, since the loop over vanished
            // scripts tests now.contains first.
            if (kept != workspace.published.end()) now[script.uri] = std::move(kept->second);
            continue;
        }
        warning_flags flags = document_warnings(server, script.document);
        std::vector<const diagnostic*> shown = shown_of(server, script, flags);
        std::string print = fingerprint(shown, flags);
        auto before = workspace.published.find(script.uri);
        // A script with no earlier print counts as changed only if it shows something, so clean
        // scripts cause no empty publications at the start.
        bool changed = before == workspace.published.end() ? !shown.empty() : before->second != print;
        if (script.uri == uri || changed) out.push_back(publication(server, script, shown, locate, flags));
        now[script.uri] = std::move(print);
    }
    // A script gone from the workspace shows nothing more.
    for (const auto& [gone, print] : workspace.published)
        if (!now.contains(gone) && !print.empty()) out.push_back({gone, std::nullopt, {}});
    // Replaced only after the loop above has compared old against new. A vanished script gets an
    // empty list, which makes the client drop what it showed, and only if its last print was not
    // empty.
    workspace.published = std::move(now);
    return out;
}
