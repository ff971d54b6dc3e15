#include "PartialFilesOnTerm.h"

#include <signal.h>

#include <mutex>

#include "audio/TemporaryFiles.h"

namespace plexa::python {

namespace {

std::mutex gMutex;
int gRenders = 0;         // file renders under way, in every thread
bool gInstalled = false;  // whether TERM is ours, to give back to the default

void removeAndEnd(int signal) {
  audio::TemporaryFiles::removeAll();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Delivered as this handler returns (it is blocked until then): the process ends by TERM.
  raise(signal);
}

}  // namespace

PartialFilesOnTerm::PartialFilesOnTerm() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gRenders++ > 0) return;
  struct sigaction current {};
  if (sigaction(SIGTERM, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
      current.sa_handler != SIG_DFL)
    return;
  struct sigaction action {};
  action.sa_handler = removeAndEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  gInstalled = sigaction(SIGTERM, &action, nullptr) == 0;
}

PartialFilesOnTerm::~PartialFilesOnTerm() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (--gRenders > 0 || !gInstalled) return;
  gInstalled = false;
  struct sigaction current {};
  if (sigaction(SIGTERM, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
      current.sa_handler != removeAndEnd)
    return;  // the program has set its own handler since: it stays
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGTERM, &fallback, nullptr);
}

}  // namespace plexa::python
