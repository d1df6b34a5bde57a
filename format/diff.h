#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// A unified diff of two texts that hold the same lines, some of them
// changed, as formatting leaves them.
void print_diff(std::FILE* out, const std::string& name, std::string_view before, std::string_view after);
