// A minimal host for unit tests of the object base and of single plugin classes: strings, boxes,
// number strings and registered templates by class id, a console that records what it is given,
// and counters of what the plugin asked for. The reference host of the runtime is the real one.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/KRO_Helpers.h"
#include "abi/KRO_Host.h"

extern "C" void KRO_Init(KRO_Host* host);
extern "C" void KRO_Exit(KRO_Host* host);

// The host's string class: the plugin relies on its kroCopy and kroEquals (name setters, name
// lookups).
class StandInString : public KRO_String {
 public:
  uint32_t kroCopy(KRO_Object* other) override {
    if (!kroIsA(other, KRO_CLASS_STRING)) return 0;
    return copy(static_cast<KRO_String*>(other));
  }
  uint32_t kroEquals(KRO_Object* other) override {
    if (!kroIsA(other, KRO_CLASS_STRING)) return 0;
    return std::strcmp(chars(), static_cast<KRO_String*>(other)->chars()) == 0 ? 1 : 0;
  }
};

// A host float array (class 20) with storage of its own, for render targets.
class StandInFloatArray : public KRO_FloatArray {
 public:
  explicit StandInFloatArray(uint32_t n, float fill = 0.0f) : storage(n, fill) {
    classId = KRO_CLASS_FLOATARRAY;
    word = 0;
    maxElements = numElements = n;
    elements = storage.data();
  }
  std::vector<float> storage;
};

class StandInHost : public KRO_Host {
 public:
  StandInHost() {
    std::memset(isa, 0, sizeof isa);
    for (int c = 0; c < 256; ++c) isa[c][c] = 1;
    previous_ = kro_host;
    kro_host = this;
  }
  ~StandInHost() override { kro_host = previous_; }

  uint32_t hostRegisterClass(KRO_Object* templ, uint32_t flag) override {
    templ->classId = nextClassId_++;
    registered.push_back({templ, flag});
    return 1;
  }
  KRO_Object* hostNewObject(uint32_t classId) override { return make(classId); }
  void hostDeleteObject(KRO_Object* object) override {
    ++deletions;
    delete object;
  }
  KRO_Object* hostNewPooledObject(uint32_t classId, uint32_t) override {
    ++pooledRequests;
    return make(classId);
  }
  void hostPrint(const char* text) override { console += text; }
  uint32_t hostRegisterExceptionType(const char* name) override {
    exceptions.push_back(name);
    return uint32_t(exceptions.size());
  }
  uint32_t hostInitEnd() override {
    ++initEnds;
    return 0xC0FFEE;
  }
  void hostExitEnd(uint32_t value) override { exitEndValues.push_back(value); }

  struct Registration {
    KRO_Object* templ;
    uint32_t flag;
  };
  std::vector<Registration> registered;
  std::vector<std::string> exceptions;
  std::vector<uint32_t> exitEndValues;
  std::string console;
  int deletions = 0;
  int pooledRequests = 0;
  int initEnds = 0;
  bool failAll = false;  // when set, every creation fails

 private:
  KRO_Object* make(uint32_t classId) {
    if (failAll) return nullptr;
    KRO_Object* o = nullptr;
    switch (classId) {
      case KRO_CLASS_INTEGER: o = new KRO_Integer(); break;
      case KRO_CLASS_FLOAT: o = new KRO_Float(); break;
      case KRO_CLASS_STRING: o = new StandInString(); break;
      case KRO_CLASS_INTSTRING:
      case KRO_CLASS_FLOATSTRING: {
        // Number strings come with room for one formatted number.
        auto* s = new StandInString();
        s->alloc(64);
        o = s;
        break;
      }
      default:
        for (auto& r : registered)
          if (r.templ->classId == classId) return r.templ->kroNewObject();
        return nullptr;
    }
    if (o != nullptr) o->classId = classId;
    return o;
  }

  KRO_Host* previous_ = nullptr;
  uint32_t nextClassId_ = 64;
};
