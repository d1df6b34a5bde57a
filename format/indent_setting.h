#pragma once

// The indentation width of a script, decided in one place for the
// formatter and the language server, so that formatting on save agrees
// with `blockcfg-fmt --check` in CI: the `indent_size` of the .editorconfig
// sections that apply to the file, else the width given, else 2. An
// editor's own tab width does not count.

#include <optional>
#include <string>

constexpr int default_indent = 2;
constexpr int max_indent = 16;

// The indent_size that .editorconfig files give the file at `path`, when
// one gives a number from 0 to max_indent; "tab" stands for tab_width.
// Read are the .editorconfig of the file's folder and of each folder above
// up to one that says root = true; sections match by *, **, ?, [...],
// [!...] and {a,b}.
std::optional<int> editorconfig_indent(const std::string& path);
