// A small host of the plexa plugin, built against the installed SDK: it loads libplexa.so, lets
// the plugin register its classes, builds benchmark B1 (one sine oscillator, 440 Hz, amplitude
// 0.5, into both channels at 48000 Hz; bench/b1_sine.lua) by calling the classes' published
// methods by name, and writes the frames as raw interleaved float32, the bits `plexa render
// bench/b1_sine.lua -o -` writes.
//
//   host OUT.raw [FRAMES [PLUGIN]]      FRAMES: 480000 (10 s); PLUGIN: the installed libplexa.so
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "abi/KRO_Helpers.h"

#ifndef PLEXA_PLUGIN
#error "build with -DPLEXA_PLUGIN=\"/path/to/libplexa.so\" (pkg-config --variable=plugin plexa)"
#endif

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "host: %s\n", message.c_str());
  std::exit(1);
}

// A float array of the host (class 20): the plugin reads its count and elements directly.
class FloatArray : public KRO_FloatArray {
 public:
  explicit FloatArray(uint32_t n) {
    classId = KRO_CLASS_FLOATARRAY;
    word = 0;
    maxElements = numElements = n;
    elements = static_cast<float*>(std::calloc(n, sizeof(float)));
  }
  ~FloatArray() override { std::free(elements); }
};

// A string of the host (class 12). The plugin names its ports with these, finds a port by
// comparing names with kroEquals and keeps a name it is given with kroCopy: both see the texts.
class String : public KRO_String {
 public:
  uint32_t kroCopy(KRO_Object* other) override {
    return other == this || (kroIsA(other, KRO_CLASS_STRING) && copy(static_cast<KRO_String*>(other)) != 0);
  }
  uint32_t kroEquals(KRO_Object* other) override {
    return kroIsA(other, KRO_CLASS_STRING) && std::strcmp(chars(), static_cast<KRO_String*>(other)->chars()) == 0;
  }
};

// The host interface. Built-in classes keep their fixed identifiers; the plugin's classes get
// 64, 65, ... in the order it registers them, and the plugin fills their is-a rows itself.
class SmallHost : public KRO_Host {
 public:
  static constexpr uint32_t kFirstId = 64;
  std::vector<KRO_Object*> templates;  // of the plugin's classes, by identifier - kFirstId

  SmallHost() {
    std::memset(isa, 0, sizeof isa);
    for (uint32_t id : {KRO_CLASS_INTEGER, KRO_CLASS_FLOAT, KRO_CLASS_STRING, KRO_CLASS_FLOATARRAY}) isa[id][id] = 1;
  }
  uint32_t hostRegisterClass(KRO_Object* templ, uint32_t) override {
    const uint32_t id = kFirstId + uint32_t(templates.size());
    if (id > 255) return templ->classId = 0;
    templ->classId = id;
    isa[id][id] = 1;
    templates.push_back(templ);
    return id;
  }
  KRO_Object* hostNewObject(uint32_t classId) override {
    KRO_Object* object = nullptr;
    if (classId == KRO_CLASS_INTEGER) object = new KRO_Integer();
    else if (classId == KRO_CLASS_FLOAT) object = new KRO_Float();
    else if (classId == KRO_CLASS_STRING) object = new String();
    else if (classId == KRO_CLASS_FLOATARRAY) object = new FloatArray(0);
    else if (classId >= kFirstId && classId - kFirstId < templates.size())
      object = templates[classId - kFirstId]->kroNewObject();
    if (object != nullptr) object->classId = classId;
    return object;
  }
  KRO_Object* hostNewPooledObject(uint32_t classId, uint32_t) override { return hostNewObject(classId); }
  // Objects of either side end through their own virtual destructor.
  void hostDeleteObject(KRO_Object* object) override { delete object; }
  // The plugin's diagnostics; standard output stays free.
  void hostPrint(const char* text) override { std::fputs(text, stderr); }
  uint32_t hostRegisterExceptionType(const char*) override { return ++exceptionTypes; }
  uint32_t hostInitEnd() override { return 1; }
  // The templates are gone with the plugin's exit: its classes are forgotten.
  void hostExitEnd(uint32_t) override { templates.clear(); }

  KRO_Object* create(const char* className) {
    for (KRO_Object* templ : templates)
      if (std::strcmp(templ->kroClassName(), className) == 0) return hostNewObject(templ->classId);
    fail(std::string("the plugin has no class ") + className);
  }

  // Calls a published method: looked up in the object's class, then in the classes it is a kind
  // of, the one with the most ancestors first; the arguments' kinds must match the table's.
  KRO_Cell call(KRO_Object* object, const char* name, std::initializer_list<std::pair<uint32_t, KRO_Cell>> args) {
    std::vector<KRO_Object*> classes;
    for (KRO_Object* templ : templates)
      if (isa[object->classId][templ->classId] != 0) classes.push_back(templ);
    auto ancestors = [this](KRO_Object* t) {
      int n = 0;
      for (KRO_Object* other : templates) n += isa[t->classId][other->classId];
      return n;
    };
    for (size_t i = 1; i < classes.size(); ++i)
      for (size_t j = i; j > 0 && ancestors(classes[j]) > ancestors(classes[j - 1]); --j) std::swap(classes[j], classes[j - 1]);
    for (KRO_Object* templ : classes) {
      for (uint32_t m = 0; m < templ->kroMethodGetNum(); ++m) {
        if (std::strcmp(templ->kroMethodGetNames()[m], name) != 0) continue;
        if (templ->kroMethodGetNumParameters()[m] != args.size()) fail(std::string(name) + ": wrong number of arguments");
        std::vector<KRO_Cell> cells;
        for (const auto& [type, cell] : args) {
          if (templ->kroMethodGetParameterTypes()[m][cells.size()] != type) fail(std::string(name) + ": wrong argument kind");
          cells.push_back(cell);
        }
        _kromemptr memory;
        memory.cells = cells.data();
        void* address = templ->kroMethodGetAdr()[m];
        KRO_Cell result;
        result.any = nullptr;
        switch (templ->kroMethodGetReturnTypes()[m]) {
          case KRO_TYPE_VOID: reinterpret_cast<KRO_WrapperVoid>(address)(object, memory); break;
          case KRO_TYPE_INT: result.i = reinterpret_cast<KRO_WrapperInt>(address)(object, memory); break;
          case KRO_TYPE_FLOAT: result.f = reinterpret_cast<KRO_WrapperFloat>(address)(object, memory); break;
          case KRO_TYPE_OBJECT: result.o = reinterpret_cast<KRO_WrapperObject>(address)(object, memory); break;
          default: fail(std::string(name) + ": a result kind this host does not take");
        }
        return result;
      }
    }
    fail(std::string("no method ") + name + " for a " + object->kroClassName());
  }

 private:
  uint32_t exceptionTypes = 0;
};

std::pair<uint32_t, KRO_Cell> Int(int32_t v) { KRO_Cell c; c.any = nullptr; c.i = v; return {KRO_TYPE_INT, c}; }
std::pair<uint32_t, KRO_Cell> Float(float v) { KRO_Cell c; c.any = nullptr; c.f = v; return {KRO_TYPE_FLOAT, c}; }
std::pair<uint32_t, KRO_Cell> Object(KRO_Object* o) { KRO_Cell c; c.o = o; return {KRO_TYPE_OBJECT, c}; }

// A module's input by name, through a host string.
KRO_Object* input(SmallHost& host, KRO_Object* module, const char* name) {
  auto* text = static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING));
  text->copy(name);
  KRO_Object* port = host.call(module, "getInputByName", {Object(text)}).o;
  host.hostDeleteObject(text);
  if (port == nullptr) fail(std::string("no input ") + name);
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) fail("usage: host OUT.raw [FRAMES [PLUGIN]]");
  const long frames = argc > 2 ? std::atol(argv[2]) : 480000;
  const char* plugin = argc > 3 ? argv[3] : PLEXA_PLUGIN;
  SmallHost host;
  kro_host = &host;  // this binary's own copy of the object base talks to it too
  void* library = dlopen(plugin, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) fail(std::string("cannot load the plugin: ") + dlerror());
  auto init = reinterpret_cast<void (*)(KRO_Host*)>(dlsym(library, "KRO_Init"));
  auto exit = reinterpret_cast<void (*)(KRO_Host*)>(dlsym(library, "KRO_Exit"));
  if (init == nullptr || exit == nullptr) fail(std::string(plugin) + " has no KRO_Init or KRO_Exit");
  init(&host);

  // B1, as bench/b1_sine.lua builds it (plexa.mixrate(48000) gives every new module that rate).
  KRO_Object* osc = host.create("SyModuleOscSinePure");
  host.call(osc, "setMixRate", {Float(48000)});
  host.call(osc, "init", {});
  host.call(input(host, osc, "pitch"), "setResetValue", {Float(440)});
  host.call(input(host, osc, "volume"), "setResetValue", {Float(0.5f)});
  KRO_Object* out = host.create("SyModuleOutFloatArray");
  host.call(out, "setMixRate", {Float(48000)});
  host.call(out, "init", {});
  if (host.call(input(host, out, "smp"), "connect", {Object(osc), Int(0)}).o == nullptr) fail("the wire was refused");
  host.call(out, "reset", {});

  // Rendered in chunks of 4 x 4096 frames into one array, as plexa render does.
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) fail(std::string("cannot write ") + argv[1]);
  constexpr long kChunk = 4 * 4096;
  FloatArray buffer(2 * kChunk);
  for (long done = 0; done < frames; done += kChunk) {
    const long n = frames - done < kChunk ? frames - done : kChunk;
    buffer.numElements = uint32_t(2 * n);
    host.call(out, "calcStereoFloatArray", {Object(&buffer)});
    if (std::fwrite(buffer.elements, sizeof(float), size_t(2 * n), file) != size_t(2 * n)) fail("write failed");
  }
  if (std::fclose(file) != 0) fail("write failed");

  // The plugin's objects go before the plugin does: a module takes its ports and wires with it.
  host.hostDeleteObject(out);
  host.hostDeleteObject(osc);
  exit(&host);
  dlclose(library);
  return 0;
}
