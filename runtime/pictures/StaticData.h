// cairo and fontconfig keep fonts and their caches for the life of the process. A process that
// has drawn its pictures and is about to end hands them back, so that a leak checker sees only
// what plexa itself forgot.
#pragma once

namespace plexa::pictures {

// Call once nothing is being drawn any more (no surface alive), before the process ends.
void releaseStaticData();

}  // namespace plexa::pictures
