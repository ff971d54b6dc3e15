// Sample-rate conversion of interleaved stereo frames, through libsamplerate's best converter
// (band-limited sinc interpolation). Used when a sample file is loaded at another rate than its
// own, so that it plays at its own speed and pitch.
#pragma once

#include <string>
#include <vector>

namespace plexa::audio {

// The frames a conversion from `fromRate` to `toRate` yields from `frames` frames: the length in
// seconds kept, rounded to the nearest frame.
size_t convertedFrames(size_t frames, double fromRate, double toRate);

// Converts interleaved stereo frames; *out gets exactly convertedFrames(...) frames. On failure
// answers false and says why.
bool resampleStereo(const std::vector<float>& in, double fromRate, double toRate, std::vector<float>* out,
                    std::string* error);

}  // namespace plexa::audio
