#pragma once

// Scripts checked together run in one console and write into the same
// folders: a console variable that two of them define is one variable, and
// a file that two of them write is one file.

#include <vector>

#include "check/report.h"

// Adds to each file the warnings of what it shares with the files before
// it, and of the lines that name another script's function alone.
void check_together(std::vector<checked_file>& files);
