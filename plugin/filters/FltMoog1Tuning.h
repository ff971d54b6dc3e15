// The ladder's tuning constants, shared by its single path (FltMoog1Kernel.cpp) and its loops
// side by side (FltMoog1Batches.h).
#pragma once

namespace fltmoog1 {

// The tuning constants are 32-bit values.
inline constexpr double kFreqJitter = double(0.2f);
inline constexpr double kQJitter = double(0.01f);
inline constexpr double kTuneA = double(1.8f);
inline constexpr double kTuneB = double(0.8f);
inline constexpr double kTuneC = double(1.386249f);
// Below this cutoff the gain compensation sets in.
inline constexpr double kCompensationCutoff = 0.4;
// f / 0.4 rounded to float is f x 2.5 rounded to float for every cutoff f the ladder can have
// (a test checks all of them): a multiplication in place of a division.
inline constexpr double kInverseCompensationCutoff = 2.5;
inline constexpr double kCompensationGain = double(1.13f);
inline constexpr double kCompensationShape = double(3.02f);
// A last stage beyond this has left the soft clip for good: the loop is running away.
inline constexpr float kRunaway = 10.0f;

}  // namespace fltmoog1
