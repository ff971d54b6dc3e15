// "Did you mean …?": the candidate closest to a mistyped name by edit distance, when it is close
// enough to be a slip rather than another word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plexa::lua {

// Levenshtein distance over letters compared without regard to case, plus one when the two
// differ only in case (so "setlevel" still finds "setLevel").
size_t editDistance(std::string_view a, std::string_view b);

// The closest candidate within the distance of a typing slip (a third of the name's length, at
// least 1, at most 3); the first of equally close ones; empty when none is that close.
std::string closest(std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace plexa::lua
