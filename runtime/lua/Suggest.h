// "Did you mean …?": the candidates a mistyped name most likely stands for: one close to it by edit
// distance (a slip rather than another word), or those it is the start of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plexa::lua {

// Levenshtein distance over letters compared without regard to case, plus one when the two
// differ only in case (so "setlevel" still finds "setLevel").
size_t editDistance(std::string_view a, std::string_view b);

// The closest candidate within the distance of a typing slip (a third of the name's length, at
// least 1, at most 3): one with the same letters in another case first, else the first of
// equally close ones; empty when none is that close.
std::string closest(std::string_view name, const std::vector<std::string_view>& candidates);

// What "did you mean" offers: the candidate with the same letters in another case, else one
// slip away if there is one (the first in list order); otherwise the
// candidates that start with the name (so "SyModuleOscSaw" finds the saws), at most three and the
// shortest first; otherwise the closest one. Empty when nothing fits.
std::vector<std::string> suggestions(std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace plexa::lua
