#pragma once

// Functions named like another function's nested block, whose console
// variables are then one: checked once the whole source is walked.

#include "check/diagnostic.h"
#include "check/script_names.h"
#include "check/source_text.h"

void check_name_clashes(block_names& names, source_text& text, diagnostic_list& found);
