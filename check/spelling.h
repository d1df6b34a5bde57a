#pragma once

// How far one word is from another, for "did you mean": the edits that turn
// one into the other, a letter added, dropped, replaced, or two neighbours
// swapped ("whlie" for "while"), as compilers count for their spelling
// suggestions.

#include <cstddef>
#include <string>
#include <string_view>

// The number of such edits, or `limit` + 1 where there are more.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit);

// The first word of a line: up to a blank or a '('.
std::string_view first_word(std::string_view line);

// `name` in lower case as file systems that ignore case compare names:
// A to Z, and the capitals of Latin-1, Latin Extended-A, Greek and Cyrillic
// ("MENÜ" is "menü"); every other byte as it is.
std::string folded_case(std::string_view name);
