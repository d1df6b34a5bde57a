#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// How the two texts of a diff relate: formatting keeps every line where it
// is, so its lines pair one by one where both texts have as many; fixes
// add, remove and move lines, so theirs are compared by the shortest edit
// script.
enum class diff_of { formatting, fixes };

// A unified diff of two texts.
void print_diff(std::FILE* out, const std::string& name, std::string_view before, std::string_view after,
                diff_of made_by);
