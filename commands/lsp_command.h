#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The whole of blockcfg-lsp: --help and --version answered on `out`, a
// usage error said on `err`, then the server on standard input and output
// until the client leaves. The result is the exit status.
int run_blockcfg_lsp(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
