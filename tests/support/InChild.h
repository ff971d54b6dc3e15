// Evaluations that must start from the same library state: the modules, the shared random source
// and the render tick.
#pragma once

#include <functional>
#include <vector>

// Runs `render` in a child process, which starts as an exact copy of this one (the modules, the
// shared random source and the render tick included), and returns what it rendered. Two
// evaluations can so start from the same library state however much each of them draws.
std::vector<float> inChild(const std::function<std::vector<float>()>& render);
