#include "StopSignals.h"

#include <signal.h>
#include <unistd.h>

#include "audio/TemporaryFiles.h"

namespace plexa::cli {

namespace {

volatile sig_atomic_t gSignal = 0;  // the signal that asked for a clean stop
void (*gStop)() = nullptr;

void endNow(int signal) {
  audio::TemporaryFiles::removeAll();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Delivered once this handler returns (the signal it handles is blocked until then), or at once.
  raise(signal);
}

void onStop(int signal) {
  if (gStop == nullptr || gSignal != 0) {
    endNow(signal);
    return;
  }
  gSignal = signal;
  gStop();
  alarm(StopSignals::kGraceSeconds);
}

void onAlarm(int) { endNow(gSignal); }

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void StopSignals::install(void (*stop)()) {
  gStop = stop;
  handle(SIGINT, onStop);
  handle(SIGTERM, onStop);
  if (stop != nullptr) handle(SIGALRM, onAlarm);
}

void StopSignals::endWithTheSignal() {
  if (gSignal == 0) return;
  alarm(0);
  endNow(gSignal);
}

}  // namespace plexa::cli
