// What Ctrl-C (SIGINT) and a TERM do to the plexa command. Every command removes the temporary
// files of the renders under way and ends with the signal's own status (130 for Ctrl-C), as a
// shell expects of a program it interrupted. A play first stops cleanly: the render and the
// patch's Lua stop wherever they are, the device is closed and the play summed up, and only then
// does the process end with the signal. Should that not come about within kGraceSeconds (the
// script waits in a call that never returns), or should the signal come again, it ends at once.
#pragma once

namespace plexa::cli {

class StopSignals {
 public:
  static constexpr unsigned kGraceSeconds = 3;

  // stop: what asks a play to stop, called from the signal handler; null ends at once.
  static void install(void (*stop)());
  // After the clean stop: ends the process with the signal that asked for it, if one did.
  static void endWithTheSignal();
};

}  // namespace plexa::cli
