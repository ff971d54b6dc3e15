#include "lua/LuaBinding.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "ReferenceHost.h"
#include "builtins/HostMemoryStream.h"
#include "builtins/HostRecord.h"
#include "builtins/HostScalarArray.h"
#include "abi/KRO_Helpers.h"
#include "script/MethodTable.h"
#include "lua/LuaSupport.h"
#include "lua/Suggest.h"
#include "plexa_prelude.h"

namespace plexa::lua {

namespace {

// A script's reference to a host object: the pointer, and the serial the registry gave the
// object, which tells a live object from a freed one or a newcomer at the same address.
struct Handle {
  KRO_Object* object;
  uint64_t serial;
  uint32_t classId;
};

constexpr char kHandleMeta[] = "plexa.object";
constexpr char kHandleCache[] = "plexa.handles";  // pointer -> handle, weak values
constexpr char kMethodCache[] = "plexa.methods";  // class id -> {name -> function}
// Every part of the prelude is a chunk named "=plexa prelude" or "=plexa prelude (part)".
constexpr char kPreludeChunk[] = "=plexa prelude";

bool isPreludeChunk(const char* source) {
  return std::strncmp(source, kPreludeChunk, sizeof kPreludeChunk - 1) == 0;
}
constexpr size_t kMaxParameters = 32;
// Far more than any patch needs, and small enough that the element count stays a 32-bit value
// and the allocation a sane one.
constexpr lua_Integer kMaxFloatArrayElements = lua_Integer(1) << 28;

LuaBinding* binding(lua_State* L) { return static_cast<LuaBinding*>(lua_touserdata(L, lua_upvalueindex(1))); }

// --- errors ----------------------------------------------------------------------------------------

// "file:line: " of the script code that led here: the first Lua function on the stack that is
// not the prelude, so errors raised on a script's behalf point at the script's line.
void pushWhere(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0 && !isPreludeChunk(ar.source)) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, "");
}

// Raises a Lua error with the script's position. No C++ object with a destructor may be alive in
// the calling frames: the error unwinds them without running it.
[[noreturn]] void vraise(lua_State* L, const char* format, va_list ap) {
  pushWhere(L);
  lua_pushvfstring(L, format, ap);
  lua_concat(L, 2);
  lua_error(L);
  std::abort();  // lua_error does not return
}

[[noreturn]] void raise(lua_State* L, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vraise(L, format, ap);
}

// Pushes "; did you mean 'x'?" for the closest candidate, or "".
void pushSuggestion(lua_State* L, std::string_view name, const std::vector<std::string_view>& candidates) {
  const std::string best = closest(name, candidates);
  if (best.empty()) lua_pushliteral(L, "");
  else lua_pushfstring(L, "; did you mean '%s'?", best.c_str());
}

const char* className(LuaBinding* b, uint32_t classId) {
  const auto* c = b->host().findClass(classId);
  return c != nullptr ? c->name.c_str() : "object";
}

// Pushes a short description of the value at idx, for error messages: "nil", "1.5", "a string
// (\"smp\")", "a SyInput".
const char* describeValue(lua_State* L, LuaBinding* b, int idx) {
  idx = lua_absindex(L, idx);
  switch (lua_type(L, idx)) {
    case LUA_TNIL: return lua_pushliteral(L, "nil");
    case LUA_TNUMBER: return lua_pushfstring(L, "%s", luaL_tolstring(L, idx, nullptr));
    case LUA_TSTRING: return lua_pushfstring(L, "the string \"%s\"", lua_tostring(L, idx));
    case LUA_TBOOLEAN: return lua_pushstring(L, lua_toboolean(L, idx) ? "true" : "false");
    default: break;
  }
  if (auto* h = static_cast<Handle*>(luaL_testudata(L, idx, kHandleMeta)))
    return lua_pushfstring(L, "a %s", className(b, h->classId));
  return lua_pushfstring(L, "a %s", luaL_typename(L, idx));
}

// --- handles ----------------------------------------------------------------------------------------

Handle* testHandle(lua_State* L, int idx) { return static_cast<Handle*>(luaL_testudata(L, idx, kHandleMeta)); }

// The handle's object if it is still alive and usable by the script, else null.
KRO_Object* liveObject(LuaBinding* b, const Handle* h) {
  if (!b->host().objects().isAlive(h->object, h->serial)) return nullptr;
  if (b->objects().isRetired(h->object, h->serial)) return nullptr;
  return h->object;
}

// Pushes why a handle's object is gone.
const char* pushDeletedText(lua_State* L, LuaBinding* b, const Handle* h) {
  const char* cls = className(b, h->classId);
  if (b->objects().isRetired(h->object, h->serial))
    return lua_pushfstring(L, "the %s has been deleted by plexa.delete", cls);
  return lua_pushfstring(L,
                         "the %s has been deleted (by plexa.delete, or by the plugin together with its owner, "
                         "such as a wire removed by disconnect or a port of a deleted module)",
                         cls);
}

KRO_Object* checkLive(lua_State* L, LuaBinding* b, int idx, const char* context) {
  Handle* h = testHandle(L, idx);
  if (h == nullptr) {
    describeValue(L, b, idx);
    raise(L, "%s: expected a plexa object, got %s", context, lua_tostring(L, -1));
  }
  KRO_Object* o = liveObject(b, h);
  if (o == nullptr) {
    pushDeletedText(L, b, h);
    raise(L, "%s: %s", context, lua_tostring(L, -1));
  }
  return o;
}

// Pushes the one handle of a live object (the same Lua value each time, so handles compare equal).
void pushHandle(lua_State* L, LuaBinding* b, KRO_Object* o) {
  if (o == nullptr) {
    lua_pushnil(L);
    return;
  }
  const uint64_t serial = b->host().objects().serialOf(o);
  if (serial == 0) raise(L, "the plugin handed out an object the host does not know (%p)", static_cast<void*>(o));
  lua_getfield(L, LUA_REGISTRYINDEX, kHandleCache);
  lua_rawgetp(L, -1, o);
  if (Handle* h = testHandle(L, -1); h != nullptr && h->serial == serial) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  auto* h = static_cast<Handle*>(lua_newuserdatauv(L, sizeof(Handle), 0));
  *h = Handle{o, serial, o->classId};
  luaL_setmetatable(L, kHandleMeta);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, o);
  lua_remove(L, -2);
}

bool isString(LuaBinding* b, const KRO_Object* o) { return b->host().isA(o, KRO_CLASS_STRING); }

void pushText(lua_State* L, const KRO_Object* o) {
  lua_pushstring(L, static_cast<const KRO_String*>(o)->chars());
}

// An object result: nil for null, a Lua string for a host string, else a handle.
void pushResultObject(lua_State* L, LuaBinding* b, KRO_Object* o) {
  if (o == nullptr) lua_pushnil(L);
  else if (isString(b, o)) pushText(L, o);
  else pushHandle(L, b, o);
}

// A KRO_Value result as the matching Lua value; what the value owns becomes the script's (a
// string is read and then deleted).
int pushValue(lua_State* L, LuaBinding* b, KRO_Value& v) {
  switch (v.type) {
    case KRO_Value::INT: lua_pushinteger(L, v.value.i); return 1;
    case KRO_Value::FLOAT: lua_pushnumber(L, double(v.value.f)); return 1;
    case KRO_Value::OBJECT:
    case KRO_Value::STRING: {
      KRO_Object* o = v.value.o;
      if (o == nullptr) {
        lua_pushnil(L);
      } else if (isString(b, o)) {
        pushText(L, o);
        if (v.ownsValue != 0) b->host().hostDeleteObject(o);
      } else {
        pushHandle(L, b, o);
        if (v.ownsValue != 0) b->objects().adopt(o);
      }
      return 1;
    }
    default: lua_pushnil(L); return 1;
  }
}

// A new host string holding `text`, owned by the script.
KRO_String* newHostString(lua_State* L, LuaBinding* b, const char* text) {
  auto* s = static_cast<KRO_String*>(b->host().hostNewObject(KRO_CLASS_STRING));
  if (s == nullptr) raise(L, "the host could not create a string");
  b->objects().adopt(s);
  s->copy(text);
  return s;
}

// --- method calls -------------------------------------------------------------------------------

// Pushes "int, object" for a method's parameter list.
void pushSignature(lua_State* L, const MethodMeta* m) {
  luaL_Buffer buf;
  luaL_buffinit(L, &buf);
  for (size_t p = 0; p < m->parameterTypes.size(); ++p) {
    if (p > 0) luaL_addstring(&buf, ", ");
    luaL_addstring(&buf, m->parameterClasses[p].empty() ? typeName(m->parameterTypes[p]) : m->parameterClasses[p].c_str());
  }
  if (m->parameterTypes.empty()) luaL_addstring(&buf, "none");
  luaL_pushresult(&buf);
}

// Whole numbers within the signed 32-bit range, as integers or integral floats; booleans as 1/0.
bool toInt32(lua_State* L, int idx, int32_t* out) {
  if (lua_type(L, idx) == LUA_TBOOLEAN) {
    *out = lua_toboolean(L, idx) ? 1 : 0;
    return true;
  }
  if (lua_type(L, idx) != LUA_TNUMBER) return false;
  if (lua_isinteger(L, idx)) {
    const lua_Integer v = lua_tointeger(L, idx);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
  }
  const double d = lua_tonumber(L, idx);
  if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d)) return false;
  *out = int32_t(d);
  return true;
}

KRO_Cell convertArgument(lua_State* L, LuaBinding* b, const char* cls, const MethodMeta* m, size_t p, int idx) {
  KRO_Cell cell;
  cell.any = nullptr;
  const char* name = m->name.c_str();
  const int argNo = int(p) + 1;
  switch (m->parameterTypes[p]) {
    case KRO_TYPE_INT: {
      if (!toInt32(L, idx, &cell.i)) {
        describeValue(L, b, idx);
        raise(L, "%s.%s: argument %d must be an integer (a whole number within the signed 32-bit range), got %s",
              cls, name, argNo, lua_tostring(L, -1));
      }
      return cell;
    }
    case KRO_TYPE_FLOAT: {
      if (lua_type(L, idx) == LUA_TBOOLEAN) cell.f = lua_toboolean(L, idx) ? 1.0f : 0.0f;
      else if (lua_type(L, idx) == LUA_TNUMBER) cell.f = float(lua_tonumber(L, idx));
      else {
        describeValue(L, b, idx);
        raise(L, "%s.%s: argument %d must be a number, got %s", cls, name, argNo, lua_tostring(L, -1));
      }
      return cell;
    }
    case KRO_TYPE_OBJECT: {
      KRO_Object* o = nullptr;
      if (lua_isnil(L, idx)) return cell;
      if (lua_type(L, idx) == LUA_TSTRING) {
        // Kept until the script ends: the plugin may hold on to it.
        o = newHostString(L, b, lua_tostring(L, idx));
      } else if (Handle* h = testHandle(L, idx)) {
        o = liveObject(b, h);
        if (o == nullptr) {
          pushDeletedText(L, b, h);
          raise(L, "%s.%s: argument %d: %s", cls, name, argNo, lua_tostring(L, -1));
        }
      } else {
        describeValue(L, b, idx);
        if (!m->parameterClasses[p].empty())
          raise(L, "%s.%s: argument %d must be a %s (a Lua string will do), got %s", cls, name, argNo,
                m->parameterClasses[p].c_str(), lua_tostring(L, -1));
        raise(L, "%s.%s: argument %d must be an object (or nil), got %s", cls, name, argNo, lua_tostring(L, -1));
      }
      const std::string& required = m->parameterClasses[p];
      if (!required.empty()) {
        const auto* rc = b->host().findClass(required);
        if (rc != nullptr && !b->host().isA(o, rc->id)) {
          describeValue(L, b, idx);
          raise(L, "%s.%s: argument %d must be a %s, got %s", cls, name, argNo, required.c_str(), lua_tostring(L, -1));
        }
      }
      cell.o = o;
      return cell;
    }
    default:
      raise(L, "%s.%s: parameter %d has type code %d, which scripts cannot pass", cls, name, argNo,
            int(m->parameterTypes[p]));
  }
}

// A published method, called on the object in argument 1 with the rest as its arguments.
int callMethod(lua_State* L) {
  LuaBinding* b = binding(L);
  const auto* m = static_cast<const MethodMeta*>(lua_touserdata(L, lua_upvalueindex(2)));
  const char* name = m->name.c_str();
  Handle* h = testHandle(L, 1);
  if (h == nullptr)
    raise(L, "%s.%s: call it on an object with a colon, obj:%s(...)", className(b, m->ownerId), name, name);
  const char* cls = className(b, h->classId);
  KRO_Object* self = liveObject(b, h);
  if (self == nullptr) {
    pushDeletedText(L, b, h);
    raise(L, "%s.%s: %s", cls, name, lua_tostring(L, -1));
  }
  if (!b->host().isA(self, m->ownerId))
    raise(L, "%s.%s: called on a %s, which has no such method", className(b, m->ownerId), name, cls);

  const size_t n = m->parameterTypes.size();
  const int given = lua_gettop(L) - 1;
  if (n > kMaxParameters) raise(L, "%s.%s: too many parameters (%d) to call", cls, name, int(n));
  if (given != int(n)) {
    pushSignature(L, m);
    raise(L, "%s.%s expects %d argument%s (%s), got %d", cls, name, int(n), n == 1 ? "" : "s", lua_tostring(L, -1),
          given);
  }
  KRO_Cell cells[kMaxParameters + 1];
  for (size_t p = 0; p < n; ++p) cells[p] = convertArgument(L, b, cls, m, p, int(p) + 2);
  _kromemptr args;
  args.cells = cells;

  switch (m->returnType) {
    case KRO_TYPE_VOID:
      reinterpret_cast<KRO_WrapperVoid>(m->address)(self, args);
      return 0;
    case KRO_TYPE_INT:
      lua_pushinteger(L, reinterpret_cast<KRO_WrapperInt>(m->address)(self, args));
      return 1;
    case KRO_TYPE_FLOAT:
      lua_pushnumber(L, double(reinterpret_cast<KRO_WrapperFloat>(m->address)(self, args)));
      return 1;
    case KRO_TYPE_OBJECT:
      pushResultObject(L, b, reinterpret_cast<KRO_WrapperObject>(m->address)(self, args));
      return 1;
    case KRO_TYPE_VALUE: {
      KRO_Value v;
      v.initVoid();
      v.ownsValue = 0;
      reinterpret_cast<KRO_WrapperValue>(m->address)(self, args, &v);
      return pushValue(L, b, v);
    }
    default:
      raise(L, "%s.%s: result type code %d is unknown", cls, name, int(m->returnType));
  }
}

void pushMethod(lua_State* L, LuaBinding* b, const MethodMeta* m) {
  lua_pushlightuserdata(L, b);
  lua_pushlightuserdata(L, const_cast<MethodMeta*>(m));
  lua_pushcclosure(L, callMethod, 2);
}

// Pushes what `name` reaches on an object of the class, or nothing (answers false). A method the
// prelude replaced (plexa._hook) is its replacement, built around the method it replaces.
bool pushResolvedMethod(lua_State* L, LuaBinding* b, const ClassMeta& c, const char* name) {
  const ClassCatalog& catalog = b->catalog();
  for (size_t k = 0; k < c.lookupOrder.size(); ++k) {
    const uint32_t id = c.lookupOrder[k];
    const int ref = b->hook(id, name);
    if (ref != LUA_NOREF) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      const MethodMeta* raw = catalog.findMethodFrom(c, k, name);
      if (raw != nullptr) pushMethod(L, b, raw);
      else lua_pushnil(L);
      lua_call(L, 1, 1);
      return true;
    }
    const ClassMeta* owner = catalog.find(id);
    if (owner == nullptr) continue;
    for (const MethodMeta& m : owner->methods)
      if (m.name == name) {
        pushMethod(L, b, &m);
        return true;
      }
  }
  return false;
}

// --- the host's own objects ----------------------------------------------------------------------

bool isFloatArray(LuaBinding* b, const KRO_Object* o) { return b->host().isA(o, KRO_CLASS_FLOATARRAY); }
bool isBuffer(LuaBinding* b, const KRO_Object* o) { return b->host().isA(o, KRO_CLASS_BUFFER); }
bool isRecordClass(LuaBinding* b, uint32_t classId) { return b->host().isA(classId, runtime::kHostRecordClassId); }

uint32_t checkArrayIndex(lua_State* L, LuaBinding* b, const KRO_FloatArray* fa, int idx) {
  int32_t i = 0;
  if (lua_type(L, idx) == LUA_TBOOLEAN || !toInt32(L, idx, &i)) {
    describeValue(L, b, idx);
    raise(L, "float array index must be an integer, got %s", lua_tostring(L, -1));
  }
  if (i < 0 || uint32_t(i) >= fa->numElements) {
    if (fa->numElements == 0) raise(L, "float array index %d is out of range: the array is empty", int(i));
    raise(L, "float array index %d is out of range 0 .. %d", int(i), int(fa->numElements - 1));
  }
  return uint32_t(i);
}

int stringText(lua_State* L) {
  KRO_Object* o = checkLive(L, binding(L), 1, "String:text");
  pushText(L, o);
  return 1;
}

int bufferBytes(lua_State* L) {
  auto* s = static_cast<runtime::HostMemoryStream*>(checkLive(L, binding(L), 1, "Buffer:bytes"));
  lua_pushlstring(L, reinterpret_cast<const char*>(s->data()), s->byteSize());
  return 1;
}

int bufferSeek(lua_State* L) {
  LuaBinding* b = binding(L);
  auto* s = static_cast<runtime::HostMemoryStream*>(checkLive(L, b, 1, "Buffer:seek"));
  int32_t offset = 0;
  if (!toInt32(L, 2, &offset) || offset < 0) {
    describeValue(L, b, 2);
    raise(L, "Buffer:seek: the offset must be a whole number of bytes from the start, got %s", lua_tostring(L, -1));
  }
  s->kroStreamSeek(offset, 0);
  return 0;
}

int bufferSize(lua_State* L) {
  auto* s = static_cast<runtime::HostMemoryStream*>(checkLive(L, binding(L), 1, "Buffer:size"));
  lua_pushinteger(L, s->byteSize());
  return 1;
}

struct BuiltinMethod {
  uint32_t classId;
  const char* name;
  lua_CFunction function;
};

constexpr BuiltinMethod kBuiltinMethods[] = {
    {KRO_CLASS_STRING, "text", stringText},
    {KRO_CLASS_BUFFER, "bytes", bufferBytes},
    {KRO_CLASS_BUFFER, "seek", bufferSeek},
    {KRO_CLASS_BUFFER, "size", bufferSize},
};

// A record member as a Lua value; false when the record has no such member.
bool pushRecordMember(lua_State* L, LuaBinding* b, KRO_Object* o, const char* key) {
  const uint32_t k = o->kroMetaClassMemberGetAccessKeyByName(key);
  if (k == runtime::HostRecord::kNoKey) return false;
  KRO_Value v;
  v.initVoid();
  o->kroMetaClassMemberGet(k, &v);
  v.ownsValue = 0;  // handed out without ownership
  pushValue(L, b, v);
  return true;
}

// Stores a Lua value into a record member (added when missing); the record takes it over.
void setRecordMember(lua_State* L, LuaBinding* b, KRO_Object* o, const char* key, int idx) {
  KRO_Value v;
  v.initVoid();
  int32_t i = 0;
  switch (lua_type(L, idx)) {
    case LUA_TNIL: break;
    case LUA_TBOOLEAN: v.initInt(lua_toboolean(L, idx) ? 1 : 0); break;
    case LUA_TNUMBER:
      if (lua_isinteger(L, idx) && toInt32(L, idx, &i)) v.initInt(i);
      else v.initFloat(float(lua_tonumber(L, idx)));
      break;
    case LUA_TSTRING: {
      auto* s = static_cast<KRO_String*>(b->host().hostNewObject(KRO_CLASS_STRING));
      if (s == nullptr) raise(L, "the host could not create a string");
      s->copy(lua_tostring(L, idx));
      v.initString(s, 1);
      break;
    }
    default:
      describeValue(L, b, idx);
      raise(L, "record field '%s' takes a number, a string or a boolean, got %s", key, lua_tostring(L, -1));
  }
  auto* record = static_cast<runtime::HostRecord*>(o);
  record->kroMetaClassMemberSet(record->addField(key), &v);
}

// --- the handle metatable -----------------------------------------------------------------------

int handleIndex(lua_State* L) {
  LuaBinding* b = binding(L);
  Handle* h = testHandle(L, 1);
  const char* cls = className(b, h->classId);

  if (lua_type(L, 2) == LUA_TNUMBER) {
    KRO_Object* o = checkLive(L, b, 1, "float array");
    if (!isFloatArray(b, o)) raise(L, "a %s has no numbered elements", cls);
    auto* fa = static_cast<KRO_FloatArray*>(o);
    lua_pushnumber(L, double(fa->elements[checkArrayIndex(L, b, fa, 2)]));
    return 1;
  }
  if (lua_type(L, 2) != LUA_TSTRING) {
    describeValue(L, b, 2);
    raise(L, "a %s cannot be indexed with %s", cls, lua_tostring(L, -1));
  }
  const char* key = lua_tostring(L, 2);

  for (const BuiltinMethod& bm : kBuiltinMethods)
    if (b->host().isA(h->classId, bm.classId) && std::strcmp(bm.name, key) == 0) {
      lua_pushlightuserdata(L, b);
      lua_pushcclosure(L, bm.function, 1);
      return 1;
    }

  // The class's methods, resolved once per name.
  lua_getfield(L, LUA_REGISTRYINDEX, kMethodCache);
  if (lua_rawgeti(L, -1, h->classId) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, h->classId);
  }
  if (lua_getfield(L, -1, key) != LUA_TNIL) return 1;
  lua_pop(L, 1);
  if (const ClassMeta* c = b->catalog().find(h->classId); c != nullptr && pushResolvedMethod(L, b, *c, key)) {
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, key);
    return 1;
  }

  if (isRecordClass(b, h->classId)) {
    KRO_Object* o = checkLive(L, b, 1, "record");
    if (pushRecordMember(L, b, o, key)) return 1;
    raise(L, "the record has no field '%s'", key);
  }

  {
    std::vector<std::string_view> names;
    for (const MethodMeta* m : b->catalog().visibleMethods(h->classId)) names.emplace_back(m->name);
    for (const BuiltinMethod& bm : kBuiltinMethods)
      if (b->host().isA(h->classId, bm.classId)) names.emplace_back(bm.name);
    pushSuggestion(L, key, names);
  }
  raise(L, "%s has no method '%s'%s", cls, key, lua_tostring(L, -1));
}

int handleNewIndex(lua_State* L) {
  LuaBinding* b = binding(L);
  Handle* h = testHandle(L, 1);
  const char* cls = className(b, h->classId);
  if (lua_type(L, 2) == LUA_TNUMBER) {
    KRO_Object* o = checkLive(L, b, 1, "float array");
    if (!isFloatArray(b, o)) raise(L, "a %s has no numbered elements", cls);
    auto* fa = static_cast<KRO_FloatArray*>(o);
    const uint32_t i = checkArrayIndex(L, b, fa, 2);
    if (lua_type(L, 3) != LUA_TNUMBER) {
      describeValue(L, b, 3);
      raise(L, "float array elements are numbers, got %s", lua_tostring(L, -1));
    }
    fa->elements[i] = float(lua_tonumber(L, 3));
    return 0;
  }
  if (lua_type(L, 2) == LUA_TSTRING && isRecordClass(b, h->classId)) {
    KRO_Object* o = checkLive(L, b, 1, "record");
    setRecordMember(L, b, o, lua_tostring(L, 2), 3);
    return 0;
  }
  describeValue(L, b, 2);
  raise(L, "cannot set %s on a %s: objects are changed through their methods", lua_tostring(L, -1), cls);
}

int handleLen(lua_State* L) {
  LuaBinding* b = binding(L);
  KRO_Object* o = checkLive(L, b, 1, "#");
  if (isFloatArray(b, o)) lua_pushinteger(L, static_cast<KRO_FloatArray*>(o)->numElements);
  else if (isString(b, o)) lua_pushinteger(L, lua_Integer(std::strlen(static_cast<KRO_String*>(o)->chars())));
  else if (isBuffer(b, o)) lua_pushinteger(L, static_cast<runtime::HostMemoryStream*>(o)->byteSize());
  else raise(L, "a %s has no length", className(b, o->classId));
  return 1;
}

int handleToString(lua_State* L) {
  LuaBinding* b = binding(L);
  Handle* h = testHandle(L, 1);
  KRO_Object* o = liveObject(b, h);
  if (o == nullptr) lua_pushfstring(L, "%s (deleted)", className(b, h->classId));
  else if (isString(b, o)) pushText(L, o);
  else lua_pushfstring(L, "%s: %p", className(b, h->classId), static_cast<void*>(o));
  return 1;
}

int handleEq(lua_State* L) {
  Handle* x = testHandle(L, 1);
  Handle* y = testHandle(L, 2);
  lua_pushboolean(L, x != nullptr && y != nullptr && x->object == y->object && x->serial == y->serial);
  return 1;
}

// --- the plexa table -------------------------------------------------------------------------------

const ClassMeta* checkClass(lua_State* L, LuaBinding* b, int idx, const char* context) {
  const char* name = luaL_checkstring(L, idx);
  if (const ClassMeta* c = b->catalog().find(name)) return c;
  {
    std::vector<std::string_view> names;
    for (const ClassMeta& c : b->catalog().classes()) names.emplace_back(c.name);
    pushSuggestion(L, name, names);
  }
  raise(L, "%s: unknown class '%s'%s", context, name, lua_tostring(L, -1));
}

int plexaNew(lua_State* L) {
  LuaBinding* b = binding(L);
  const ClassMeta* c = checkClass(L, b, 1, "plexa.new");
  KRO_Object* o = b->host().hostNewObject(c->id);
  if (o == nullptr) raise(L, "plexa.new: the host could not create a %s", c->name.c_str());
  b->objects().adopt(o);
  pushHandle(L, b, o);
  return 1;
}

int plexaClasses(lua_State* L) {
  LuaBinding* b = binding(L);
  lua_createtable(L, int(b->catalog().classes().size()), 0);
  int k = 1;
  for (const ClassMeta& c : b->catalog().classes()) {
    lua_pushstring(L, c.name.c_str());
    lua_rawseti(L, -2, k++);
  }
  return 1;
}

int plexaIsa(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* name = luaL_checkstring(L, 2);
  const auto* target = b->host().findClass(name);
  if (target == nullptr) {
    {
      std::vector<std::string_view> names;
      for (const ClassMeta& c : b->catalog().classes()) names.emplace_back(c.name);
      pushSuggestion(L, name, names);
    }
    raise(L, "plexa.isa: unknown class '%s'%s", name, lua_tostring(L, -1));
  }
  if (testHandle(L, 1) == nullptr) {
    lua_pushboolean(L, 0);
    return 1;
  }
  KRO_Object* o = checkLive(L, b, 1, "plexa.isa");
  lua_pushboolean(L, b->host().isA(o, target->id) ? 1 : 0);
  return 1;
}

int plexaClassName(lua_State* L) {
  LuaBinding* b = binding(L);
  Handle* h = testHandle(L, 1);
  if (h == nullptr) luaL_pushfail(L);
  else lua_pushstring(L, className(b, h->classId));
  return 1;
}

int plexaFloatArray(lua_State* L) {
  LuaBinding* b = binding(L);
  lua_Integer n = 0;
  const bool fromTable = lua_type(L, 1) == LUA_TTABLE;
  if (fromTable) {
    n = lua_Integer(lua_rawlen(L, 1));
    for (lua_Integer k = 1; k <= n; ++k)
      if (lua_rawgeti(L, 1, k) != LUA_TNUMBER) {
        describeValue(L, b, -1);
        raise(L, "plexa.floatarray: element %d of the table must be a number, got %s", int(k), lua_tostring(L, -1));
      } else {
        lua_pop(L, 1);
      }
  } else if (lua_isinteger(L, 1) || (lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) == std::floor(lua_tonumber(L, 1)))) {
    n = lua_isinteger(L, 1) ? lua_tointeger(L, 1) : lua_Integer(lua_tonumber(L, 1));
  } else {
    describeValue(L, b, 1);
    raise(L, "plexa.floatarray: expected a number of elements or a table of numbers, got %s", lua_tostring(L, -1));
  }
  if (n < 0 || n > kMaxFloatArrayElements)
    raise(L, "plexa.floatarray: %I elements is not a possible size (0 .. %I)", n, kMaxFloatArrayElements);

  auto* fa = static_cast<runtime::HostFloatArray*>(b->host().hostNewObject(KRO_CLASS_FLOATARRAY));
  if (fa == nullptr) raise(L, "plexa.floatarray: the host could not create a float array");
  b->objects().adopt(fa);
  if (fa->kroArrayAlloc(uint32_t(n), 0, 0, 0) == 0) raise(L, "plexa.floatarray: no memory for %I elements", n);
  fa->numElements = uint32_t(n);
  if (fromTable)
    for (lua_Integer k = 1; k <= n; ++k) {
      lua_rawgeti(L, 1, k);
      fa->elements[k - 1] = float(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
  pushHandle(L, b, fa);
  return 1;
}

int plexaString(lua_State* L) {
  LuaBinding* b = binding(L);
  if (lua_type(L, 1) != LUA_TSTRING) {
    describeValue(L, b, 1);
    raise(L, "plexa.string: expected a Lua string, got %s", lua_tostring(L, -1));
  }
  pushHandle(L, b, newHostString(L, b, lua_tostring(L, 1)));
  return 1;
}

int plexaBuffer(lua_State* L) {
  LuaBinding* b = binding(L);
  size_t len = 0;
  const char* bytes = nullptr;
  if (!lua_isnoneornil(L, 1)) {
    if (lua_type(L, 1) != LUA_TSTRING) {
      describeValue(L, b, 1);
      raise(L, "plexa.buffer: expected nothing or the bytes to start with, got %s", lua_tostring(L, -1));
    }
    bytes = lua_tolstring(L, 1, &len);
  }
  auto* s = static_cast<runtime::HostMemoryStream*>(b->host().hostNewObject(KRO_CLASS_BUFFER));
  if (s == nullptr) raise(L, "plexa.buffer: the host could not create a buffer");
  b->objects().adopt(s);
  if (bytes != nullptr && len > 0) {
    if (len > runtime::HostMemoryStream::kMaxSize ||
        s->kroStreamWrite(reinterpret_cast<const uint8_t*>(bytes), uint32_t(len)) != int32_t(len))
      raise(L, "plexa.buffer: no memory for %d bytes", int(len));
    s->kroStreamSeek(0, 0);
  }
  pushHandle(L, b, s);
  return 1;
}

int plexaRecord(lua_State* L) {
  LuaBinding* b = binding(L);
  luaL_checktype(L, 1, LUA_TTABLE);
  KRO_Object* o = b->host().hostNewObject(runtime::kHostRecordClassId);
  if (o == nullptr) raise(L, "plexa.record: the host could not create a record");
  b->objects().adopt(o);
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    if (lua_type(L, -2) != LUA_TSTRING) {
      describeValue(L, b, -2);
      raise(L, "plexa.record: field names must be strings, got %s", lua_tostring(L, -1));
    }
    setRecordMember(L, b, o, lua_tostring(L, -2), -1);
    lua_pop(L, 1);
  }
  pushHandle(L, b, o);
  return 1;
}

int plexaDelete(lua_State* L) {
  LuaBinding* b = binding(L);
  Handle* h = testHandle(L, 1);
  if (h == nullptr) {
    describeValue(L, b, 1);
    raise(L, "plexa.delete: expected a plexa object, got %s", lua_tostring(L, -1));
  }
  const char* cls = className(b, h->classId);
  if (liveObject(b, h) == nullptr) raise(L, "plexa.delete: the %s has already been deleted", cls);
  if (b->objects().remove(h->object, h->serial) == ScriptObjects::Removal::NotOwned)
    raise(L,
          "plexa.delete: this %s was not created by the script; objects the plugin owns (such as ports "
          "and wires) go with their owner",
          cls);
  return 0;
}

int plexaRaise(lua_State* L) { raise(L, "%s", luaL_checkstring(L, 1)); }

int plexaHook(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* cls = luaL_checkstring(L, 1);
  const char* method = luaL_checkstring(L, 2);
  luaL_checktype(L, 3, LUA_TFUNCTION);
  // A class this plugin does not have needs no replacement.
  const ClassMeta* c = b->catalog().find(cls);
  if (c == nullptr) return 0;
  lua_pushvalue(L, 3);
  b->setHook(c->id, method, luaL_ref(L, LUA_REGISTRYINDEX));
  return 0;
}

// {name, base, methods = {{name, owner, params = {...}, result}...}, constants = {{name, value, owner}...}}
int plexaClassInfo(lua_State* L) {
  LuaBinding* b = binding(L);
  const ClassMeta* c = checkClass(L, b, 1, "plexa.describe");
  const ClassCatalog& catalog = b->catalog();
  lua_newtable(L);
  lua_pushstring(L, c->name.c_str());
  lua_setfield(L, -2, "name");
  if (const ClassMeta* base = catalog.baseOf(*c)) {
    lua_pushstring(L, base->name.c_str());
    lua_setfield(L, -2, "base");
  }
  lua_newtable(L);
  int k = 1;
  for (uint32_t id : c->lookupOrder) {
    lua_pushstring(L, catalog.find(id)->name.c_str());
    lua_rawseti(L, -2, k++);
  }
  lua_setfield(L, -2, "ancestry");

  lua_newtable(L);
  k = 1;
  for (const MethodMeta* m : catalog.visibleMethods(c->id)) {
    lua_newtable(L);
    lua_pushstring(L, m->name.c_str());
    lua_setfield(L, -2, "name");
    lua_pushstring(L, className(b, m->ownerId));
    lua_setfield(L, -2, "owner");
    lua_newtable(L);
    for (size_t p = 0; p < m->parameterTypes.size(); ++p) {
      lua_pushstring(L, m->parameterClasses[p].empty() ? typeName(m->parameterTypes[p]) : m->parameterClasses[p].c_str());
      lua_rawseti(L, -2, lua_Integer(p + 1));
    }
    lua_setfield(L, -2, "params");
    lua_pushstring(L, typeName(m->returnType));
    lua_setfield(L, -2, "result");
    lua_rawseti(L, -2, k++);
  }
  lua_setfield(L, -2, "methods");

  lua_newtable(L);
  k = 1;
  for (const ConstantMeta& cm : catalog.constants()) {
    if (!b->host().isA(c->id, cm.ownerId)) continue;
    lua_newtable(L);
    lua_pushstring(L, cm.name.c_str());
    lua_setfield(L, -2, "name");
    if (cm.type == KRO_TYPE_FLOAT) lua_pushnumber(L, double(cm.value.f));
    else lua_pushinteger(L, cm.value.i);
    lua_setfield(L, -2, "value");
    lua_pushstring(L, className(b, cm.ownerId));
    lua_setfield(L, -2, "owner");
    lua_rawseti(L, -2, k++);
  }
  lua_setfield(L, -2, "constants");
  return 1;
}

// plexa._resize(fa, n): the float array's element count becomes n, within what it holds, so the
// last chunk of a render can be shorter while the array is reused.
int plexaResize(lua_State* L) {
  LuaBinding* b = binding(L);
  KRO_Object* o = checkLive(L, b, 1, "plexa._resize");
  auto* fa = static_cast<KRO_FloatArray*>(o);
  const lua_Integer n = luaL_checkinteger(L, 2);
  if (!isFloatArray(b, o) || n < 0 || n > lua_Integer(fa->maxElements))
    raise(L, "plexa._resize: not a float array, or more elements than it holds");
  fa->numElements = uint32_t(n);
  return 0;
}

int plexaLiveObjects(lua_State* L) {
  lua_pushinteger(L, lua_Integer(binding(L)->host().objects().liveCount()));
  return 1;
}

int constIndex(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* name = luaL_checkstring(L, 2);
  {
    std::vector<std::string_view> names;
    for (const ConstantMeta& c : b->catalog().constants()) names.emplace_back(c.name);
    pushSuggestion(L, name, names);
  }
  raise(L, "plexa.const has no constant '%s'%s", name, lua_tostring(L, -1));
}

int constNewIndex(lua_State* L) { raise(L, "plexa.const is read-only"); }

// print and io.write go to the script's output stream, which is not always standard output.
int scriptPrint(lua_State* L) {
  FILE* out = binding(L)->options().scriptOut;
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    size_t len = 0;
    const char* s = luaL_tolstring(L, i, &len);
    if (i > 1) std::fputc('\t', out);
    std::fwrite(s, 1, len, out);
    lua_pop(L, 1);
  }
  std::fputc('\n', out);
  std::fflush(out);
  return 0;
}

int keepOpen(lua_State* L) {
  auto* p = static_cast<luaL_Stream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
  p->closef = &keepOpen;
  luaL_pushfail(L);
  lua_pushliteral(L, "cannot close standard file");
  return 2;
}

// Turns any error value into a message.
int messageHandler(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) return 1;
  if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
  lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  return 1;
}

void setFunctions(lua_State* L, LuaBinding* b, const luaL_Reg* functions) {
  lua_pushlightuserdata(L, b);
  luaL_setfuncs(L, functions, 1);
}

}  // namespace

// --- shared with the binding's other modules ------------------------------------------------------

LuaBinding* bindingOf(lua_State* L) { return binding(L); }

void raiseError(lua_State* L, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vraise(L, format, ap);
}

KRO_Object* checkObject(lua_State* L, int idx, const char* context) { return checkLive(L, binding(L), idx, context); }

void pushObject(lua_State* L, KRO_Object* object) { pushHandle(L, binding(L), object); }

// --- LuaBinding ------------------------------------------------------------------------------------

LuaBinding::LuaBinding(runtime::ReferenceHost& host, Options options)
    : host_(host), options_(options), catalog_(host), objects_(host) {
  install();
}

LuaBinding::~LuaBinding() {
  finish();
  if (L_ != nullptr) lua_close(L_);
}

void LuaBinding::finish() { objects_.deleteAll(); }

int LuaBinding::hook(uint32_t classId, const std::string& method) const {
  const auto it = hooks_.find({classId, method});
  return it == hooks_.end() ? LUA_NOREF : it->second;
}

void LuaBinding::install() {
  L_ = luaL_newstate();
  lua_State* L = L_;
  luaL_openlibs(L);

  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kHandleCache);
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kMethodCache);

  luaL_newmetatable(L, kHandleMeta);
  static const luaL_Reg kHandleFunctions[] = {
      {"__index", handleIndex},   {"__newindex", handleNewIndex}, {"__len", handleLen},
      {"__tostring", handleToString}, {"__eq", handleEq},         {nullptr, nullptr}};
  setFunctions(L, this, kHandleFunctions);
  lua_pushliteral(L, "plexa object");
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  lua_newtable(L);
  static const luaL_Reg kPlexaFunctions[] = {
      {"new", plexaNew},
      {"classes", plexaClasses},
      {"isa", plexaIsa},
      {"classname", plexaClassName},
      {"floatarray", plexaFloatArray},
      {"string", plexaString},
      {"buffer", plexaBuffer},
      {"record", plexaRecord},
      {"delete", plexaDelete},
      {"_raise", plexaRaise},
      {"_hook", plexaHook},
      {"_classinfo", plexaClassInfo},
      {"_liveobjects", plexaLiveObjects},
      {"_resize", plexaResize},
      {nullptr, nullptr}};
  setFunctions(L, this, kPlexaFunctions);
  installAudio(L, this);

  lua_newtable(L);
  for (const ConstantMeta& c : catalog_.constants()) {
    if (c.type == KRO_TYPE_FLOAT) lua_pushnumber(L, double(c.value.f));
    else lua_pushinteger(L, c.value.i);
    lua_setfield(L, -2, c.name.c_str());
  }
  lua_newtable(L);
  static const luaL_Reg kConstFunctions[] = {{"__index", constIndex}, {"__newindex", constNewIndex}, {nullptr, nullptr}};
  setFunctions(L, this, kConstFunctions);
  lua_setmetatable(L, -2);
  lua_setfield(L, -2, "const");
  lua_setglobal(L, "plexa");

  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, scriptPrint, 1);
  lua_setglobal(L, "print");
  if (options_.scriptOut != stdout) {
    // io.write and io.stdout follow print (liolib keeps the default output under "_IO_output").
    lua_getglobal(L, "io");
    auto* p = static_cast<luaL_Stream*>(lua_newuserdatauv(L, sizeof(luaL_Stream), 0));
    p->closef = nullptr;
    luaL_setmetatable(L, LUA_FILEHANDLE);
    p->f = options_.scriptOut;
    p->closef = &keepOpen;
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "_IO_output");
    lua_setfield(L, -2, "stdout");
    lua_pop(L, 1);
  }

  lua_pushcfunction(L, messageHandler);
  for (const PreludePart& part : kPreludeParts) {
    const std::string chunk = std::strcmp(part.name, "prelude") == 0
                                  ? std::string(kPreludeChunk)
                                  : std::string(kPreludeChunk) + " (" + part.name + ")";
    if (luaL_loadbuffer(L, part.text, std::strlen(part.text), chunk.c_str()) != LUA_OK ||
        lua_pcall(L, 0, 0, -2) != LUA_OK) {
      std::fprintf(stderr, "plexa: the prelude part %s failed: %s\n", part.name, lua_tostring(L, -1));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

LuaBinding::Status LuaBinding::loadAndRun(const std::string& path, const std::vector<std::string>& args,
                                          int nresults, std::string* error) {
  lua_State* L = L_;
  lua_settop(L, 0);
  lua_pushcfunction(L, messageHandler);
  const int status = luaL_loadfile(L, path.c_str());
  if (status != LUA_OK) {
    *error = lua_tostring(L, -1);
    lua_settop(L, 0);
    return status == LUA_ERRFILE ? Status::CannotOpen : Status::ScriptError;
  }
  lua_createtable(L, int(args.size()), 1);
  lua_pushstring(L, path.c_str());
  lua_rawseti(L, -2, 0);
  for (size_t k = 0; k < args.size(); ++k) {
    lua_pushstring(L, args[k].c_str());
    lua_rawseti(L, -2, lua_Integer(k + 1));
  }
  lua_setglobal(L, "arg");
  for (const std::string& a : args) lua_pushstring(L, a.c_str());
  if (lua_pcall(L, int(args.size()), nresults, 1) != LUA_OK) {
    *error = lua_tostring(L, -1);
    lua_settop(L, 0);
    return Status::ScriptError;
  }
  lua_remove(L, 1);  // the message handler; the results stay
  return Status::Ok;
}

LuaBinding::Status LuaBinding::callPlexa(const char* function, int nargs, std::string* error) {
  lua_State* L = L_;
  lua_getglobal(L, "plexa");
  lua_getfield(L, -1, function);
  lua_remove(L, -2);
  lua_insert(L, -nargs - 1);
  lua_pushcfunction(L, messageHandler);
  lua_insert(L, -nargs - 2);
  const int base = lua_gettop(L) - nargs - 1;
  const int status = lua_pcall(L, nargs, 0, base);
  if (status != LUA_OK) *error = lua_tostring(L, -1);
  lua_settop(L, base - 1);
  return status == LUA_OK ? Status::Ok : Status::ScriptError;
}

LuaBinding::Status LuaBinding::runScript(const std::string& path, const std::vector<std::string>& args,
                                         std::string* error) {
  const Status s = loadAndRun(path, args, 0, error);
  lua_settop(L_, 0);
  return s;
}

LuaBinding::Status LuaBinding::renderPatch(const std::string& path, const std::vector<std::string>& args,
                                           const RenderRequest& request, std::string* error) {
  const Status s = loadAndRun(path, args, 1, error);
  if (s != Status::Ok) return s;
  lua_State* L = L_;
  lua_pushstring(L, path.c_str());
  lua_insert(L, -2);  // (patch, its output module, options)
  lua_newtable(L);
  lua_pushstring(L, request.file.c_str());
  lua_setfield(L, -2, "file");
  if (request.seconds) {
    lua_pushnumber(L, *request.seconds);
    lua_setfield(L, -2, "seconds");
  }
  if (request.frames) {
    lua_pushinteger(L, *request.frames);
    lua_setfield(L, -2, "frames");
  }
  if (request.block) {
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "block");
  }
  if (!request.format.empty()) {
    lua_pushstring(L, request.format.c_str());
    lua_setfield(L, -2, "format");
  }
  if (request.rate) {
    lua_pushnumber(L, *request.rate);
    lua_setfield(L, -2, "rate");
  }
  const Status r = callPlexa("_rendercommand", 3, error);
  lua_settop(L, 0);
  return r;
}

LuaBinding::Status LuaBinding::describe(const std::string& className, std::string* error) {
  lua_pushstring(L_, className.c_str());
  return callPlexa("_describecommand", 1, error);
}

LuaBinding::Status LuaBinding::listClasses(std::string* error) { return callPlexa("_classescommand", 0, error); }

}  // namespace plexa::lua
