// Must not compile: a script class whose body lacks its classInfo declaration. Without the tag it
// would inherit SyModule's and register under SyModule's name; the build test in CMakeLists.txt
// expects the compiler to stop at the reminder in ScriptClass instead.
#include "graph/SyModule.h"

class Forgotten : public plexa::ScriptClass<Forgotten, SyModule> {
 public:
  void doCalc(uint32_t) override {}
};

const char* forgottenName() {
  Forgotten f;
  return f.kroClassName();
}
