// Evaluations that must start from the same library state: the modules, the shared random source
// and the render tick.
#pragma once

#include <functional>
#include <vector>

// Runs `render` in a child process, which starts as an exact copy of this one (the modules, the
// shared random source and the render tick included), and returns what it rendered. Two
// evaluations can so start from the same library state however much each of them draws.
std::vector<float> inChild(const std::function<std::vector<float>()>& render);

// The index of the first value whose bits differ between two such renders (the shorter one's
// length where one is a prefix of the other), or -1 where all agree.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b);
