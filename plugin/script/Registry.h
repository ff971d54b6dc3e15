// Registration of the plugin's script classes with the host: the exception-type names, one
// template per class in the order of the class list, the ancestry in the is-a matrix and the
// start and end handshake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "script/ScriptClass.h"

namespace plexa {

// The library's entry and exit, given its ordered class list.
void initLibrary(KRO_Host* host, std::span<const ClassEntry> classes);
void exitLibrary();

// Registers one more class after KRO_Init (test suites use it for a class of their own); the
// template is destroyed by exitLibrary with the others.
KRO_Object* registerClass(const ClassEntry& entry);

// The template of a registered class, by name; null when there is none.
KRO_Object* findTemplate(const char* name);

// The notes of a registered class, by name; null when it has none, or there is no such class.
const KRO_ClassNotes* findNotes(const char* name);

extern const char* const kExceptionNames[18];

// The plugin's class list (plexa.cpp) as data, in registration order: what the tests check the
// registration against. The first kFirstReleaseClasses are the classes of the first release.
struct ListedClass {
  const char* name;
  uint32_t flag;
};
inline constexpr size_t kFirstReleaseClasses = 35;
std::span<const ListedClass> classList();

}  // namespace plexa
