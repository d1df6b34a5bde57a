#include "check/script_set.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "check/name_clashes.h"
#include "check/source_text.h"
#include "syntax/output_names.h"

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
    std::vector<source_text> texts;

    location where(std::size_t file, std::size_t at) { return texts[file].text_range(at); }

    void add(std::size_t file, diagnostic d) { files[file].result.diagnostics.push_back(std::move(d)); }

    note note_at(defined_at place, std::string message) {
        location at{0, 0, 0};
        if (place.header != no_header) at = where(place.file, files[place.file].result.names.headers[place.header].at);
        return {at, std::move(message), files[place.file].name};
    }
};

void check_variables(script_set& set) {
    std::unordered_map<std::string_view, defined_at> functions;
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        const block_names& names = set.files[file].result.names;
        for (std::size_t h = 0; h < names.headers.size(); ++h) {
            const function_header& header = names.headers[h];
            if (!header.first) continue;
            auto earlier = functions.find(header.name);
            if (earlier != functions.end() && earlier->second.file != file) {
                set.add(file, {diag::script_clash, set.where(file, header.at),
                               format_message(diag::script_clash, {false, header.name, set.files[earlier->second.file].name}),
                               {set.note_at(earlier->second, format_message(diag::note_function_defined, {header.name}))}});
                continue;
            }
            functions.emplace(header.name, defined_at{file, h});
            // A nested block of an earlier script, or an earlier script's
            // function named like one of this script's nested blocks.
            for (std::size_t other = 0; other < file; ++other) {
                const block_names& others = set.files[other].result.names;
                if (const nested_block* block = find_nested_block(others, header.name))
                    set.add(file, {diag::script_clash, set.where(file, header.at),
                                   format_message(diag::script_clash, {false, header.name, set.files[other].name}),
                                   {{set.where(other, block->at),
                                     format_message(diag::note_nested_block_opens, {header.name}), set.files[other].name}}});
                for (std::size_t o = 0; o < others.headers.size(); ++o) {
                    const std::string& name = others.headers[o].name;
                    if (const nested_block* block = find_nested_block(names, name))
                        set.add(file, {diag::script_clash, set.where(file, block->at),
                                       format_message(diag::script_clash, {true, name, set.files[other].name}),
                                       {set.note_at({other, o}, format_message(diag::note_function_defined, {name}))}});
                }
            }
        }
    }
}

void check_outputs(script_set& set) {
    std::map<std::pair<std::string, std::string>, defined_at> written;  // by folder and file name
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        const checked_file& checked = set.files[file];
        if (checked.name == "<stdin>") continue;
        source_names names = derive_source_names(checked.name, "");
        auto claim = [&](std::string name, defined_at place) {
            auto [earlier, is_new] = written.emplace(std::pair{names.source_directory, name}, place);
            if (is_new || earlier->second.file == file) return;
            location at{0, 0, 0};
            if (place.header != no_header) at = set.where(file, checked.result.names.headers[place.header].at);
            std::string other = set.files[earlier->second.file].name;
            set.add(file, {diag::output_clash, at,
                           format_message(diag::output_clash, {place.header == no_header, name, other}),
                           {set.note_at(earlier->second, earlier->second.header == no_header
                                                             ? format_message(diag::note_writes_index, {name})
                                                             : format_message(diag::note_function_defined,
                                                                              {set.files[earlier->second.file].result.names
                                                                                   .headers[earlier->second.header].name}))}});
        };
        claim(names.base_name + ".cfg", {file, no_header});
        for (std::size_t h = 0; h < checked.result.names.headers.size(); ++h)
            if (checked.result.names.headers[h].first)
                claim(exec_target(names, checked.result.names.headers[h].name), {file, h});
    }
}

// A line that is only the name of another script's function, where this
// script has no function of that name.
void check_calls_across(script_set& set) {
    std::vector<function_finder> finders(set.files.size());
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        const std::vector<function_header>& headers = set.files[file].result.names.headers;
        for (std::size_t h = 0; h < headers.size(); ++h) finders[file].add(headers[h].raw_name, h);
        finders[file].sort();
    }
    for (std::size_t file = 0; file < set.files.size(); ++file) {
        std::string_view data = set.files[file].result.data;
        for (const bare_word& bare : set.files[file].result.names.words) {
            std::string_view word = data.substr(bare.at, bare.size);
            if (finders[file].find(word)) continue;  // its own function, reported already
            for (std::size_t other = 0; other < set.files.size(); ++other) {
                const std::size_t* header = other == file ? nullptr : finders[other].find(word);
                if (!header) continue;
                location range = set.where(file, line_start_of(data, bare.at));
                range.end_column = range.column + word.size();
                set.add(file, {diag::bare_call, range,
                               format_message(diag::bare_call, {word, true, set.files[other].name}),
                               {set.note_at({other, *header}, format_message(diag::note_function_defined, {word}))}});
                break;
            }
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
    for (checked_file& file : files)
        sort_by_place(file.result.diagnostics);
}
