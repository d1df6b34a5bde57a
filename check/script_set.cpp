#include "check/script_set.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <map>
#include <unordered_map>

#include "check/calls.h"
#include "check/directives.h"
#include "check/fixes.h"
#include "check/name_clashes.h"
#include "check/name_index.h"
#include "check/source_text.h"
#include "syntax/keywords.h"
#include "syntax/output_names.h"
#include "syntax/source_lines.h"

namespace {

// A place in one of the files: a function's header, or the file itself
// (`header` is none) for its index file.
struct defined_at {
    std::size_t file;
    std::size_t header;
};
constexpr std::size_t no_header = static_cast<std::size_t>(-1);

struct script_set {
    std::vector<checked_file>& files;
    // One per file in the same order, so that texts[i] belongs to files[i]; check_together fills
    // it before the first pass.
    std::vector<source_text> texts;

    byte_range where(std::size_t file, std::size_t at) const { return texts[file].text_range(at); }
    // Where a function's header is, or the whole file for its index file.
    byte_range where(defined_at place) const {
        if (place.header == no_header) return {};
        return where(place.file, files[place.file].result.names.headers[place.header].at);
    }
    const std::string& name(std::size_t file) const { return files[file].name; }

    template <diag id, class... Args>
    diagnostic_builder report(std::size_t file, byte_range at, const Args&... args) {
        diagnostic_list found{files[file].result.diagnostics};
        return ::report<id>(found, at, args...);
    }
};

// Every nested block of the scripts by the hash of its name, each
// script's in the order find_nested_block meets them: so a name is looked
// up once for all scripts, not once in each.
struct nested_blocks {
    struct entry {
        std::uint64_t hash;
        std::size_t file;
        const nested_block* block;
    };
    std::vector<entry> entries;

    explicit nested_blocks(const script_set& set) {
        for (std::size_t file = 0; file < set.files.size(); ++file)
            for (const nested_block& block : set.files[file].result.names.nested)
                entries.push_back({block.hash, file, &block});
        std::stable_sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
            return std::tie(a.hash, a.file) < std::tie(b.hash, b.file);
        });
    }

    // Calls `found(file, block)` for the first block named `name` in each
    // script that has one, in the scripts' order.
    template <class Found>
    void each_named(const script_set& set, std::string_view name, Found found) const {
        std::uint64_t hash = name_hash(name);
        auto at = std::lower_bound(entries.begin(), entries.end(), hash,
                                   [](const entry& e, std::uint64_t h) { return e.hash < h; });
        std::size_t last_file = no_header;
        for (; at != entries.end() && at->hash == hash; ++at) {
            if (at->file == last_file) continue;
            const std::string& owner = set.files[at->file].result.names.headers[at->block->function].name;
            if (names_block_of(name, owner)) {
                last_file = at->file;
                found(at->file, *at->block);
            }
        }
    }
};

void check_variables(script_set& set) {
    nested_blocks nested(set);
    // The first header of each name, and the headers of each name's hash,
    // for the nested blocks named like an earlier script's function.
    std::unordered_map<std::string_view, defined_at> functions;
    std::unordered_multimap<std::uint64_t, defined_at> by_hash;
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        const block_names& names = set.files[file].result.names;
        for (std::size_t h = 0; h < names.headers.size(); ++h) {
            const function_header& header = names.headers[h];
            if (!header.first) continue;
            auto earlier = functions.find(header.name);
            if (earlier != functions.end() && earlier->second.file != file) {
                defined_at first = earlier->second;
                set.report<diag::script_clash>(file, set.where(file, header.at), false, header.name,
                                               set.name(first.file))
                    .note_in<diag::note_function_defined>(set.name(first.file), set.where(first), header.name);
                continue;
            }
            functions.emplace(header.name, defined_at{file, h});
            // A nested block of an earlier script named like this function.
            nested.each_named(set, header.name, [&](std::size_t other, const nested_block& block) {
                if (other >= file) return;
                set.report<diag::script_clash>(file, set.where(file, header.at), false, header.name, set.name(other))
                    .note_in<diag::note_nested_block_opens>(set.name(other), set.where(other, block.at), header.name);
            });
        }
        // An earlier script's function named like one of this script's
        // nested blocks: once for each, whatever this script defines.
        std::vector<defined_at> named;
        for (auto block = names.nested.begin(); block != names.nested.end(); ++block) {
            if (block != names.nested.begin() && block[-1].hash == block->hash) continue;
            auto [from, to] = by_hash.equal_range(block->hash);
            for (auto h = from; h != to; ++h) named.push_back(h->second);
        }
        std::sort(named.begin(), named.end(),
                  [](defined_at a, defined_at b) { return std::tie(a.file, a.header) < std::tie(b.file, b.header); });
        for (defined_at place : named) {
            const std::string& name = set.files[place.file].result.names.headers[place.header].name;
            if (const nested_block* block = find_nested_block(names, name))
                set.report<diag::script_clash>(file, set.where(file, block->at), true, name, set.name(place.file))
                    .note_in<diag::note_function_defined>(set.name(place.file), set.where(place), name);
        }
        for (std::size_t h = 0; h < names.headers.size(); ++h)
            by_hash.emplace(name_hash(names.headers[h].name), defined_at{file, h});
    }
}

void check_outputs(script_set& set) {
    std::map<std::pair<std::string, std::string>, defined_at> written;  // by folder and file name
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        const checked_file& checked = set.files[file];
        if (checked.name == "<stdin>") continue;
        source_names names = derive_source_names(checked.name, "");
        // Claims an output file for `place`. emplace keeps an entry that is there, so the first
        // claimant stays and later scripts are reported against it; a second claim from the same
        // script is passed over here.
        auto claim = [&](std::string name, defined_at place) {
            auto [earlier, is_new] = written.emplace(std::pair{names.source_directory, name}, place);
            if (is_new || earlier->second.file == file) return;
            defined_at first = earlier->second;
            const std::string& other = set.name(first.file);
            diagnostic_builder d =
                set.report<diag::output_clash>(file, set.where(place), place.header == no_header, name, other);
            if (first.header == no_header)
                d.note_in<diag::note_writes_index>(other, {}, name);
            else
                d.note_in<diag::note_function_defined>(other, set.where(first),
                                                       set.files[first.file].result.names.headers[first.header].name);
        };
        // The index file is claimed before the functions, so if both of one script have the same
        // name, a later script's note points to the index.
        claim(names.base_name + ".cfg", {file, no_header});
        for (std::size_t h = 0; h < checked.result.names.headers.size(); ++h)
            if (checked.result.names.headers[h].first)
                claim(exec_target(names, checked.result.names.headers[h].name), {file, h});
    }
}

// A line that is only the name of another script's function, where this
// script has no function of that name.
void check_calls_across(script_set& set) {
    std::vector<function_finder> finders;
    for (const checked_file& file : set.files) finders.push_back(functions_of(file.result.names));
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        std::string_view data = set.files[file].result.data;
        for (const bare_word& bare : set.files[file].result.names.words) {
            std::string_view word = data.substr(bare.at, bare.size);
            std::string_view name = called_name(word);
            if (finders[file].find(name)) continue;  // its own function, reported already
            for (std::size_t other = 0; other < set.files.size(); ++other) {
                const std::size_t* header = other == file ? nullptr : finders[other].find(name);
                if (!header) continue;
                std::size_t at = line_start_at(data, bare.at);
                std::size_t written = bare.at + word.size() - set.texts[file].text_start(at);
                set.report<diag::bare_call>(file, {bare.at, bare.at + word.size()}, name, true, set.name(other), false)
                    .note_in<diag::note_function_defined>(set.name(other), set.where({other, *header}), name)
                    .fix(call_with_exec(set.texts[file], at, written, name));
                break;
            }
        }
    }
}

// A statement whose first word, with words after it, names another
// script's function and none of its own ("hud_flash now"): found line by
// line up to where the script fails, past the lines with a diagnostic,
// which read otherwise than as a command.
void check_argued_calls_across(script_set& set) {
    function_finder all;
    std::vector<defined_at> places;
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        const block_names& defined = set.files[file].result.names;
        for (std::size_t h = 0; h < defined.headers.size(); ++h) {
            if (!defined.headers[h].first) continue;
            all.add(defined.headers[h].raw_name, places.size());
            places.push_back({file, h});
        }
    }
    all.sort();
    std::vector<std::vector<std::string_view>> wrappers;
    for (const checked_file& checked : set.files)
        wrappers.push_back(wrappers_of(checked.result.names, checked.result.data));
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        const check_result& result = set.files[file].result;
        std::vector<std::size_t> warned;  // the starts of lines with a diagnostic
        std::size_t walked = result.data.size();
        for (const diagnostic& d : result.diagnostics) {
            if (!d.where.is_somewhere()) continue;
            warned.push_back(line_start_at(result.data, d.where.from));
            if (level_of(d) == severity::error) walked = std::min(walked, d.where.from);
        }
        std::sort(warned.begin(), warned.end());
        auto may_call = [&](std::size_t at, std::string_view line) {
            return !line.starts_with(exec_command) && !std::binary_search(warned.begin(), warned.end(), at);
        };
        std::vector<bare_word> argued;
        find_argued_calls(result.data, 0, walked, may_call, all, result.names, argued);
        function_finder own = functions_of(result.names);
        for (const bare_word& word : argued) {
            std::string_view name = std::string_view(result.data).substr(word.at, word.size);
            if (own.find(name)) continue;  // its own function, reported already
            defined_at place = places[*all.find(name)];
            if (std::binary_search(wrappers[place.file].begin(), wrappers[place.file].end(), name)) continue;
            set.report<diag::bare_call>(file, {word.at, word.at + word.size}, name, true, set.name(place.file), true)
                .note_in<diag::note_function_defined>(set.name(place.file), set.where(place), name);
        }
    }
}

// A call that one script alone takes for a misspelling may name a function
// of another checked with it.
void drop_calls_found_elsewhere(script_set& set) {
    // Of each name, the scripts that define it, two at most: a script
    // looks for one that is not itself.
    std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> defined;
    for (std::size_t file = 0; file < set.files.size(); ++file)
        for (const function_header& header : set.files[file].result.names.headers) {
            auto [at, is_new] = defined.try_emplace(header.raw_name, file, no_header);
            if (!is_new && at->second.first != file) at->second.second = file;
        }
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        check_result& result = set.files[file].result;
        std::erase_if(result.diagnostics, [&](const diagnostic& d) {
            if (d.id != diag::unknown_call) return false;
            std::string_view name = std::string_view(result.data).substr(d.where.from, d.where.to - d.where.from);
            auto found = defined.find(name);
            return found != defined.end() &&
                   (found->second.first != file || (found->second.second != no_header && found->second.second != file));
        });
    }
}

// A call that names no function of any script checked together, nor a
// nested block of one, and is a letter or two from another script's
// function: the misspelling the script alone could not tell.
void check_misspelt_calls_across(script_set& set) {
    std::vector<std::string_view> names;
    std::vector<defined_at> places;
    std::vector<function_finder> finders;
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        const block_names& defined = set.files[file].result.names;
        finders.push_back(functions_of(defined));
        for (std::size_t h = 0; h < defined.headers.size(); ++h) {
            const function_header& header = defined.headers[h];
            if (!header.first || !is_callable_name(header.raw_name)) continue;
            names.push_back(header.raw_name);
            places.push_back({file, h});
        }
    }
    std::optional<name_index> index = index_names(names);
    if (!index) return;
    function_finder all;
    for (const function_finder& finder : finders)
        for (const auto& [name, header] : finder.names) all.add(name, header);
    all.sort();
    nested_blocks nested(set);
    auto defined_anywhere = [&](std::string_view name) {
        if (all.find(name)) return true;
        bool found = false;
        nested.each_named(set, name, [&](std::size_t, const nested_block&) { found = true; });
        return found;
    };
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        check_result& result = set.files[file].result;
        std::vector<std::size_t> reported;  // where the script alone found a misspelt call
        for (const diagnostic& d : result.diagnostics)
            if (d.id == diag::unknown_call) reported.push_back(d.where.from);
        std::sort(reported.begin(), reported.end());
        for (const bare_word& call : result.names.calls) {
            std::string_view name = std::string_view(result.data).substr(call.at, call.size);
            std::size_t allowed = edits_allowed(name);
            if (allowed == 0 || std::binary_search(reported.begin(), reported.end(), call.at) || defined_anywhere(name))
                continue;
            nearest_name nearest = find_nearest(*index, name, allowed);
            if (nearest.entry == name_index::none || places[nearest.entry].file == file) continue;
            defined_at place = places[nearest.entry];
            std::string meant(names[nearest.entry]);
            set.report<diag::unknown_call>(file, {call.at, call.at + call.size}, name, meant)
                .note_in<diag::note_function_defined>(set.name(place.file), set.where(place), meant)
                .fix(source_fix{format_message<diag::fix_call_function>(meant),
                                {{call.at, call.at + call.size, meant}},
                                applicability::suggested});
        }
    }
}

}  // namespace

void check_together(std::vector<checked_file>& files) {
    if (files.size() < 2) return;
    script_set set{files, {}};
    for (const checked_file& file : files) set.texts.push_back({file.result.data});
    check_variables(set);
    check_outputs(set);
    check_calls_across(set);
    check_argued_calls_across(set);
    drop_calls_found_elsewhere(set);
    check_misspelt_calls_across(set);
    for (checked_file& file : files) {
        apply_directives(file.result.directives, file.result.data, file.result.diagnostics);
        sort_by_place(file.result.diagnostics);
    }
}
