/*
 * Creates one template object per script class, registers it with the host and keeps it for lookup
 * by name until the library exits. Entry stores the host pointer, then registers exception names,
 * classes and ancestry in that order, and keeps the value that ends the handshake. Exit destroys
 * the templates and hands that value back.
 */
#include "script/Registry.h"

#include <cstring>

namespace plexa {

const char* const kExceptionNames[18] = {
    "CriticalError",          "UncriticalError",         "InvalidPointer",
    "Death",                  "TypeMismatch",            "ClassTypeMismatch",
    "NativeClassTypeMismatch", "ScriptClassTypeMismatch", "ClassMemberNotFound",
    "NativeClassMemberNotFound", "ScriptClassMemberNotFound", "ModuleNotFound",
    "ModuleMemberNotFound",   "ArrayOutOfBounds",        "ReadArrayOutOfBounds",
    "WriteArrayOutOfBounds",  "ConstraintViolation",     "NotNullConstraintViolation",
};

namespace {

// Library-wide state written only by entry and exit.
constexpr unsigned kMaxTemplates = 256;
KRO_Object* gTemplates[kMaxTemplates];
const ClassInfo* gInfos[kMaxTemplates];  // of the template at the same place
unsigned gNumTemplates = 0;
uint32_t gExceptionIds[18];
uint32_t gInitEndValue = 0;

KRO_Object* createAndRegister(const ClassEntry& entry) {
  if (gNumTemplates == kMaxTemplates) {
    kro_host->printf("[---] KRO_Init: too many classes, %s not registered.\n", entry.info().name);
    return nullptr;
  }
  KRO_Object* templ = entry.create();
  if (templ == nullptr) {
    // Nothing may be thrown towards the host: the class is skipped and the rest registered.
    kro_host->printf("[---] KRO_Init: cannot create the template of %s; class not registered.\n",
                     entry.info().name);
    return nullptr;
  }
  // The host numbers classes as they are registered, so the id is copied out to the entry only
  // after this call.
  kro_host->hostRegisterClass(templ, entry.flag);
  // Both arrays are filled at the same index before the count moves on. A skipped class leaves no
  // gap: if the third of five fails, the fourth takes index 2.
  gInfos[gNumTemplates] = &entry.info();
  gTemplates[gNumTemplates++] = templ;
  *entry.classId = templ->classId;
  return templ;
}

}  // namespace

void initLibrary(KRO_Host* host, std::span<const ClassEntry> classes) {
  kro_host = host;
  for (unsigned k = 0; k < 18; ++k) gExceptionIds[k] = host->hostRegisterExceptionType(kExceptionNames[k]);
  // Indexed by list position, unlike the packed template array, so a skipped class does not shift
  // the flags of later ones.
  bool created[kMaxTemplates] = {};
  for (size_t k = 0; k < classes.size() && k < kMaxTemplates; ++k)
    created[k] = createAndRegister(classes[k]) != nullptr;
  // Ancestry waits for a second pass, when the ids are set, so a base may stand after its derived
  // class in the list.
  for (size_t k = 0; k < classes.size() && k < kMaxTemplates; ++k)
    if (created[k]) classes[k].markAncestry(host);
  gInitEndValue = host->hostInitEnd();
}

void exitLibrary() {
  for (unsigned k = 0; k < gNumTemplates; ++k) {
    delete gTemplates[k];  // templates are never pooled
    gTemplates[k] = nullptr;
  }
  // With the count at zero, both lookups answer null after exit.
  gNumTemplates = 0;
  kro_host->hostExitEnd(gInitEndValue);
}

KRO_Object* registerClass(const ClassEntry& entry) {
  KRO_Object* templ = createAndRegister(entry);
  if (templ != nullptr) entry.markAncestry(kro_host);
  return templ;
}

KRO_Object* findTemplate(const char* name) {
  for (unsigned k = 0; k < gNumTemplates; ++k)
    if (std::strcmp(gTemplates[k]->kroClassName(), name) == 0) return gTemplates[k];
  return nullptr;
}

const KRO_ClassNotes* findNotes(const char* name) {
  // The exported notes function passes its argument on unchecked, so null is answered here, before
  // strcmp would read it.
  if (name == nullptr) return nullptr;
  for (unsigned k = 0; k < gNumTemplates; ++k)
    if (std::strcmp(gInfos[k]->name, name) == 0) return gInfos[k]->notes;
  return nullptr;
}

}  // namespace plexa
