// The short test signal the phaser and equaliser references are computed for.
#pragma once

#include <vector>

// A short signal with edges, steps and both signs.
inline const std::vector<float> kSignal = {1.0f,  -0.5f, 0.25f,   0.75f, -1.0f,
                                           0.0f,  0.5f,  -0.125f, 0.3f,  -0.7f};
