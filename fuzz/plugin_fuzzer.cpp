// A coverage-guided fuzzer of the plugin, driven the way a scripting host drives it: the reference
// host and its loader, the classes and methods read from the plugin's meta-data, every call made
// through the published wrapper with arguments converted by the type codes, and the host's rules
// for what a script may hand over and delete (the Lua binding's own object bookkeeping).
//
// The input is read as a program of small operations: create an object of any class, call any
// method an object answers with integers, floats (NaN, infinities, huge, denormal) and objects
// (of the right class or not, null, or one that has been deleted), connect and disconnect, build
// chains and loops, render both ways into float arrays of any length, read streams of arbitrary
// bytes, delete in any order. After each input every object is deleted, and the plugin's object
// counter and the host's registry must be back where they started.
//
// Findings end the run: a sanitizer report, an object the plugin hands out that the host does not
// know (a freed one), or objects left over.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PluginLoader.h"
#include "ReferenceHost.h"
#include "abi/KRO_Value.h"
#include "builtins/HostMemoryStream.h"
#include "builtins/HostScalarArray.h"
#include "lua/ClassCatalog.h"
#include "lua/LuaBinding.h"
#include "script/MethodTable.h"

namespace {

using plexa::lua::ClassMeta;
using plexa::lua::MethodMeta;
using plexa::lua::ScriptObjects;

// The host, the plugin and the binding whose rules apply, made once per process.
struct World {
  plexa::runtime::ReferenceHost host;
  plexa::runtime::PluginLoader loader;
  std::unique_ptr<plexa::lua::LuaBinding> binding;
  const uint32_t* counter = nullptr;
  uint32_t counterAtStart = 0;
  size_t liveAtStart = 0;
  std::vector<const ClassMeta*> classes;  // every class with a template
  std::vector<const ClassMeta*> modules;  // those that are modules
  uint32_t moduleId = 0, outputId = 0, inputId = 0;
};

World* gWorld = nullptr;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "plexa fuzzer: %s\n", what);
  std::abort();
}

World& world() {
  if (gWorld != nullptr) return *gWorld;
  // The plugin's diagnostics go to standard output; the fuzzer's own lines to standard error.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  gWorld = new World();
  World& w = *gWorld;
  const char* path = std::getenv("PLEXA_PLUGIN");
  const auto loaded = w.loader.load(path != nullptr && *path != '\0' ? path : PLEXA_FUZZ_PLUGIN, &w.host);
  if (!loaded) {
    std::fprintf(stderr, "plexa fuzzer: %s\n", loaded.message.c_str());
    std::exit(2);
  }
  w.host.setClassNotes(w.loader.classNotes());
  w.counter = static_cast<const uint32_t*>(w.loader.symbol("object_counter"));
  w.counterAtStart = w.counter != nullptr ? *w.counter : 0;
  w.liveAtStart = w.host.objects().liveCount();
  plexa::lua::LuaBinding::Options options;
  options.scriptOut = stderr;
  w.binding = std::make_unique<plexa::lua::LuaBinding>(w.host, options);
  const auto& catalog = w.binding->catalog();
  if (const ClassMeta* c = catalog.find("SyModule")) w.moduleId = c->id;
  if (const ClassMeta* c = catalog.find("SyModuleOutFloatArray")) w.outputId = c->id;
  if (const ClassMeta* c = catalog.find("SyInput")) w.inputId = c->id;
  for (const ClassMeta& c : catalog.classes()) {
    if (c.templ == nullptr) continue;
    w.classes.push_back(&c);
    if (w.moduleId != 0 && w.host.isA(c.id, w.moduleId)) w.modules.push_back(&c);
  }
  return w;
}

// The input, read from the front; past its end every read answers 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ >= end_; }
  uint8_t u8() { return p_ < end_ ? *p_++ : 0; }
  uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
  uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
  size_t pick(size_t n) { return n == 0 ? 0 : (n <= 256 ? u8() % n : u16() % n); }

  int32_t anyInt() {
    static constexpr int32_t kEdges[] = {0, 1, 2, -1, -2, 3, 4, 5, 6, 7, 8, 16, 100, 255, 256, 1023, 1024, 1025,
                                         4095, 4096, 4097, 8191, 8192, 8193, 65535, 65536, 1 << 20,
                                         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    const uint8_t how = u8();
    if (how < 200) return kEdges[how % std::size(kEdges)];
    return int32_t(u32());
  }

  float anyFloat() {
    static constexpr float kEdges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.25f, 2.0f, 0.999f, 10.0f, 100.0f, 440.0f,
                                       1000.0f, 8000.0f, 44100.0f, 192000.0f, 1e6f, 1e30f, -1e30f, 1e-40f, -1e-40f,
                                       std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    const uint8_t how = u8();
    if (how < 200) return kEdges[how % std::size(kEdges)];
    const uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// The objects of one input: what it created (owned) and what the plugin handed it.
struct Entry {
  KRO_Object* object;
  uint64_t serial;
};

class Session {
 public:
  Session(World& w, Reader& in) : w_(w), in_(in), objects_(w.binding->objects()) {}

  void run() {
    for (int steps = 0; steps < 400 && !in_.done(); ++steps) {
      switch (in_.u8() % 12) {
        case 0: create(); break;
        case 1: case 2: case 3: call(); break;
        case 4: remove(); break;
        case 5: floatArray(); break;
        case 6: buffer(); break;
        case 7: chain(); break;
        case 8: render(); break;
        case 9: connect(); break;
        case 10: callNamed(pickModule(), "reset"); break;
        case 11: text(); break;
      }
    }
  }

 private:
  bool alive(const Entry& e) const {
    return w_.host.objects().isAlive(e.object, e.serial) && !objects_.isRetired(e.object, e.serial);
  }

  void add(KRO_Object* o, bool owned) {
    if (o == nullptr) return;
    const uint64_t serial = w_.host.objects().serialOf(o);
    if (serial == 0) return;
    if (owned) objects_.adopt(o);
    pool_.push_back({o, serial});
  }

  // Any entry, alive or not: a deleted one tests the checks that refuse it.
  const Entry* pickAny() { return pool_.empty() ? nullptr : &pool_[in_.pick(pool_.size())]; }

  KRO_Object* pickLive() {
    const Entry* e = pickAny();
    return e != nullptr && alive(*e) ? e->object : nullptr;
  }

  KRO_Object* pickModule() {
    for (int tries = 0; tries < 4; ++tries) {
      KRO_Object* o = pickLive();
      if (o != nullptr && w_.host.isA(o, w_.moduleId)) return o;
    }
    return nullptr;
  }

  // Ports are large (each has its 32 KB buffer): an input keeps some thousands of objects at most.
  bool room() const { return w_.host.objects().liveCount() - w_.liveAtStart < 20000; }

  void create() {
    if (w_.classes.empty() || !room()) return;
    const ClassMeta* c = w_.classes[in_.pick(w_.classes.size())];
    add(w_.host.hostNewObject(c->id), true);
  }

  void floatArray() {
    auto* fa = static_cast<plexa::runtime::HostFloatArray*>(w_.host.hostNewObject(KRO_CLASS_FLOATARRAY));
    if (fa == nullptr) return;
    add(fa, true);
    const uint32_t n = in_.u16() % 20000;
    if (fa->kroArrayAlloc(n, 0, 0, 0) == 0) return;
    fa->numElements = n;
    const float fill = in_.anyFloat();
    for (uint32_t k = 0; k < n; ++k) fa->elements[k] = (k % 7 == 0) ? in_.anyFloat() : fill;
  }

  void buffer() {
    auto* s = static_cast<plexa::runtime::HostMemoryStream*>(w_.host.hostNewObject(KRO_CLASS_BUFFER));
    if (s == nullptr) return;
    add(s, true);
    uint8_t bytes[256];
    const size_t n = in_.u8();
    for (size_t k = 0; k < n; ++k) bytes[k] = in_.u8();
    if (n > 0) s->kroStreamWrite(bytes, uint32_t(n));
    s->kroStreamSeek(0, 0);
  }

  void text() {
    auto* s = static_cast<KRO_String*>(w_.host.hostNewObject(KRO_CLASS_STRING));
    if (s == nullptr) return;
    add(s, true);
    char chars[33] = {};
    const size_t n = in_.u8() % 32;
    for (size_t k = 0; k < n; ++k) chars[k] = char(in_.u8() % 2 == 0 ? "smpfreqvolumepitch#12"[in_.u8() % 21] : in_.u8());
    s->copy(chars);
  }

  void remove() {
    const Entry* e = pickAny();
    if (e == nullptr || !alive(*e)) return;
    // Removal by the host's rules: deleted, retired while the plugin holds it, or refused.
    objects_.remove(e->object, e->serial);
  }

  // One call through the wrapper, with the checks the binding makes before it; false when the
  // binding would have refused it.
  bool invoke(KRO_Object* self, const MethodMeta& m, KRO_Cell* cells) {
    if (!w_.host.isA(self, m.ownerId)) return false;
    for (size_t p = 0; p < m.parameterTypes.size(); ++p) {
      if (m.parameterTypes[p] != KRO_TYPE_OBJECT || cells[p].o == nullptr) continue;
      const std::string& required = m.parameterClasses[p];
      if (!required.empty()) {
        const auto* rc = w_.host.findClass(required);
        if (rc != nullptr && !w_.host.isA(cells[p].o, rc->id)) return false;
      }
    }
    if (w_.binding->keepsArguments(m.ownerId, m.name)) {
      for (size_t p = 0; p < m.parameterTypes.size(); ++p) {
        if (m.parameterTypes[p] != KRO_TYPE_OBJECT) continue;
        KRO_Object* o = cells[p].o;
        if (o != nullptr) {
          const auto* c = w_.host.findClass(o->classId);
          if (c != nullptr && !c->builtin && !objects_.owns(o, w_.host.objects().serialOf(o))) return false;
        }
      }
      for (size_t p = 0; p < m.parameterTypes.size(); ++p)
        if (m.parameterTypes[p] == KRO_TYPE_OBJECT) objects_.hold(self, &m, uint32_t(p), cells[p].o);
    }
    _kromemptr args;
    args.cells = cells;
    switch (m.returnType) {
      case KRO_TYPE_VOID: reinterpret_cast<KRO_WrapperVoid>(m.address)(self, args); break;
      case KRO_TYPE_INT: reinterpret_cast<KRO_WrapperInt>(m.address)(self, args); break;
      case KRO_TYPE_FLOAT: reinterpret_cast<KRO_WrapperFloat>(m.address)(self, args); break;
      case KRO_TYPE_OBJECT: result(reinterpret_cast<KRO_WrapperObject>(m.address)(self, args), false); break;
      case KRO_TYPE_VALUE: {
        KRO_Value v;
        v.initVoid();
        v.ownsValue = 0;
        reinterpret_cast<KRO_WrapperValue>(m.address)(self, args, &v);
        if (v.type == KRO_Value::OBJECT || v.type == KRO_Value::STRING) result(v.value.o, v.ownsValue != 0);
        break;
      }
      default: return false;
    }
    return true;
  }

  // What the plugin hands back must be an object the host knows alive.
  void result(KRO_Object* o, bool owned) {
    if (o == nullptr) return;
    if (w_.host.objects().serialOf(o) == 0) finding("the plugin handed out an object the host does not know");
    if (owned && w_.host.isA(o, KRO_CLASS_STRING)) {
      w_.host.hostDeleteObject(o);
      return;
    }
    add(o, owned);
  }

  void call() {
    KRO_Object* self = pickLive();
    if (self == nullptr) return;
    const auto methods = w_.binding->catalog().visibleMethods(self->classId);
    if (methods.empty()) return;
    const MethodMeta& m = *methods[in_.pick(methods.size())];
    if (m.parameterTypes.size() > 8) return;
    KRO_Cell cells[9];
    for (size_t p = 0; p < m.parameterTypes.size(); ++p) {
      cells[p].any = nullptr;
      switch (m.parameterTypes[p]) {
        case KRO_TYPE_INT: cells[p].i = in_.anyInt(); break;
        case KRO_TYPE_FLOAT: cells[p].f = in_.anyFloat(); break;
        case KRO_TYPE_OBJECT: {
          if (in_.u8() % 8 == 0) break;  // null
          const Entry* e = pickAny();
          if (e == nullptr) break;
          if (!alive(*e)) return;  // the binding refuses a deleted object
          cells[p].o = e->object;
          break;
        }
        default: return;
      }
    }
    invoke(self, m, cells);
  }

  // A method by name, with the integer and object arguments given (the rest from the input).
  bool callNamed(KRO_Object* self, const char* name, std::initializer_list<KRO_Cell> given = {}) {
    if (self == nullptr) return false;
    const MethodMeta* m = w_.binding->catalog().findMethod(self->classId, name);
    if (m == nullptr || m->parameterTypes.size() > 8 || given.size() != m->parameterTypes.size()) return false;
    KRO_Cell cells[9];
    size_t p = 0;
    for (const KRO_Cell& c : given) cells[p++] = c;
    return invoke(self, *m, cells);
  }

  static KRO_Cell intCell(int32_t i) {
    KRO_Cell c;
    c.any = nullptr;
    c.i = i;
    return c;
  }
  static KRO_Cell objectCell(KRO_Object* o) {
    KRO_Cell c;
    c.any = nullptr;
    c.o = o;
    return c;
  }

  KRO_Object* input(KRO_Object* module, int32_t index) {
    const MethodMeta* m = module != nullptr ? w_.binding->catalog().findMethod(module->classId, "getInputById") : nullptr;
    if (m == nullptr) return nullptr;
    KRO_Cell cells[1] = {intCell(index)};
    _kromemptr args;
    args.cells = cells;
    KRO_Object* in = reinterpret_cast<KRO_WrapperObject>(m->address)(module, args);
    result(in, false);
    return in;
  }

  void connect() {
    KRO_Object* to = pickModule();
    KRO_Object* from = pickModule();
    KRO_Object* in = input(to, int32_t(in_.u8() % 8));
    if (in == nullptr || from == nullptr) return;
    if (in_.u8() % 4 == 0) {
      KRO_Object* wire = pickLive();
      callNamed(in, "disconnect", {objectCell(wire)});
      return;
    }
    callNamed(in, "connect", {objectCell(from), intCell(int32_t(in_.u8() % 4))});
  }

  void chain() {
    if (w_.modules.empty()) return;
    const ClassMeta* c = w_.modules[in_.pick(w_.modules.size())];
    // Mostly short; now and then far longer than any stack would take recursively.
    const uint8_t length = in_.u8();
    const int n = length == 255 ? 2000 : 1 + length % 64;
    KRO_Object* first = nullptr;
    KRO_Object* last = nullptr;
    for (int k = 0; k < n && room(); ++k) {
      KRO_Object* m = w_.host.hostNewObject(c->id);
      if (m == nullptr) return;
      add(m, true);
      callNamed(m, "init");
      if (last != nullptr) {
        KRO_Object* in = input(m, 0);
        if (in != nullptr) callNamed(in, "connect", {objectCell(last), intCell(0)});
      }
      if (first == nullptr) first = m;
      last = m;
    }
    if (in_.u8() % 2 == 0 && first != nullptr) {  // and round into a loop
      KRO_Object* in = input(first, 0);
      if (in != nullptr) callNamed(in, "connect", {objectCell(last), intCell(0)});
    }
  }

  void render() {
    if (w_.outputId == 0 || !room()) return;
    KRO_Object* out = w_.host.hostNewObject(w_.outputId);
    if (out == nullptr) return;
    add(out, true);
    callNamed(out, "init");
    KRO_Object* source = pickModule();
    KRO_Object* in = input(out, 0);
    if (source != nullptr && in != nullptr) callNamed(in, "connect", {objectCell(source), intCell(0)});
    callNamed(out, "setEnableBlockMode", {intCell(in_.u8() % 2)});
    callNamed(out, "setNumIterations", {intCell(in_.u8() % 4 == 0 ? in_.anyInt() : 1)});
    auto* fa = static_cast<plexa::runtime::HostFloatArray*>(w_.host.hostNewObject(KRO_CLASS_FLOATARRAY));
    if (fa == nullptr) return;
    add(fa, true);
    const uint32_t frames = in_.u16() % 4700;  // also beyond one block of 4096
    if (fa->kroArrayAlloc(2 * frames + (in_.u8() % 2), 0, 0, 0) == 0) return;
    fa->numElements = fa->maxElements;
    callNamed(out, "calcStereoFloatArray", {objectCell(fa)});
  }

  World& w_;
  Reader& in_;
  ScriptObjects& objects_;
  std::vector<Entry> pool_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  {
    Reader in(data, size);
    Session session(w, in);
    session.run();
  }
  w.binding->objects().deleteAll();
  if (w.host.objects().liveCount() != w.liveAtStart ||
      (w.counter != nullptr && *w.counter != w.counterAtStart))
    finding("objects are left over after every owned object was deleted");
  return 0;
}
