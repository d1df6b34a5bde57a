#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The whole of blockcfg, in-process: checks the argument count, translates,
// and turns a failure into its message on `messages` and its exit status.
int run_blockcfg(const std::vector<std::string>& argv, std::FILE* messages);
