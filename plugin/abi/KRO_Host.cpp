#include "abi/KRO_Host.h"

#include <cstdarg>
#include <cstdio>

KRO_Host* kro_host = nullptr;

KRO_Host::~KRO_Host() = default;

void KRO_Host::printf(const char* format, ...) {
  if (format == nullptr) return;
  // One buffer for the whole binary, as the interface defines it; a longer text is cut.
  static char buffer[kPrintBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  hostPrint(buffer);
}
