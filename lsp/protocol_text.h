#pragma once

// The replies that grow with the document, written as JSON text straight
// from the protocol's structs: byte for byte what the JSON library writes
// (its key order, its escapes), without first building the library's
// values, which cost several times the text.

#include <string>
#include <vector>

#include "lsp/protocol.h"

void write_json(std::string& out, const std::vector<document_symbol>& symbols);
void write_json(std::string& out, const std::vector<folding_range>& ranges);
