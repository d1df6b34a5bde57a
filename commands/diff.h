#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// A unified diff of two texts: paired line by line where both have as many
// lines, as formatting leaves them, else by the shortest edit script, as
// fixes leave them.
void print_diff(std::FILE* out, const std::string& name, std::string_view before, std::string_view after);
