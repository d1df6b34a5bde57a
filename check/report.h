#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_result.h"

struct checked_file {
    std::string name;  // as given, or <stdin>
    check_result result;
};

// The GNU form: "file:line:column: severity: message [-Wname]", then the
// source line with a caret under the offending text, then the notes; file
// by file.
void report_gnu(std::FILE* out, const std::vector<checked_file>& files, bool color);

// One JSON array of every diagnostic of every file, written as it is made:
// its memory does not grow with the number of diagnostics.
void report_json(std::FILE* out, const std::vector<checked_file>& files);

// A SARIF 2.1.0 log, so that code scanning in CI shows the findings on the
// lines they are about; with a reference, each rule's helpUri is its
// anchor there.
// Written as it is made, as report_json is.
void report_sarif(std::FILE* out, const std::vector<checked_file>& files, const std::string& version,
                  const std::string& reference = {});

// The forms CI systems read natively, each written as it is made, with the
// files' paths relative to the working directory where they stand below
// it: GitHub's workflow commands (an annotation a diagnostic, its notes in
// its text), GitLab's Code Quality report (with a fingerprint that stays
// while lines above move) and Checkstyle's XML (every file checked).
void report_github(std::FILE* out, const std::vector<checked_file>& files);
void report_gitlab(std::FILE* out, const std::vector<checked_file>& files);
void report_checkstyle(std::FILE* out, const std::vector<checked_file>& files);

// The address SARIF gives the file at `path`: relative with '/' separators,
// or a file: URI for an absolute path, on every platform.
std::string sarif_uri(std::string_view path);

// Where a byte column of a line stands for a reader that counts otherwise.
std::size_t display_column(std::string_view line, std::size_t byte_column);     // tabs to 8, UTF-8 as one
std::size_t code_point_column(std::string_view line, std::size_t byte_column);  // Unicode code points
