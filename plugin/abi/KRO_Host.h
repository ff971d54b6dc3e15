// The scripting host's interface as the plugin sees it: eight operations, the is-a matrix right
// after the table pointer, and a bounded console printf.
#pragma once

#include <cstdint>

#include "abi/KRO_Types.h"

class KRO_API KRO_Host {
 public:
  virtual ~KRO_Host();

  // Writes the new class identifier into the template's classId before returning.
  virtual uint32_t hostRegisterClass(KRO_Object* templ, uint32_t flag) = 0;
  virtual KRO_Object* hostNewObject(uint32_t classId) = 0;
  virtual void hostDeleteObject(KRO_Object* object) = 0;
  // Never fails for the boxes and strings (4, 10, 12, 36, 37).
  virtual KRO_Object* hostNewPooledObject(uint32_t classId, uint32_t poolHint) = 0;
  virtual void hostPrint(const char* text) = 0;
  virtual uint32_t hostRegisterExceptionType(const char* name) = 0;
  virtual uint32_t hostInitEnd() = 0;
  virtual void hostExitEnd(uint32_t value) = 0;

  // Formats into one buffer of kPrintBufferSize bytes (longer texts are cut) and hands the text to
  // hostPrint. A null format prints nothing.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Nonzero at (row, column): the row class is a kind of the column class. The host keeps the
  // diagonal set for every class.
  uint8_t isa[256][256];

  static constexpr unsigned kPrintBufferSize = 131072;
};

// The host this binary talks to: set by KRO_Init in the plugin, by the runtime for its own copy.
extern KRO_Host* kro_host;
