// Handles and results: a script holds a handle (pointer + serial) per object, checked against the
// host's registry on every use; results come back as Lua values. Also the host's own objects a
// script uses directly (strings, float arrays, buffers, records) and the handle metatable.
#include <cmath>
#include <cstring>

#include "ReferenceHost.h"
#include "builtins/HostMemoryStream.h"
#include "builtins/HostRecord.h"
#include "builtins/HostScalarArray.h"
#include "abi/KRO_Helpers.h"
#include "lua/LuaSupport.h"

namespace plexa::lua {

// --- handles ----------------------------------------------------------------------------------------

// A handle is a full userdata of a handle's size and kind with the handle metatable: the
// metatable alone proves nothing once a script has moved it with debug.setmetatable.
Handle* testHandle(lua_State* L, int idx) {
  auto* h = static_cast<Handle*>(luaL_testudata(L, idx, kHandleMeta));
  if (h == nullptr || lua_rawlen(L, idx) != sizeof(Handle) || h->kind != Handle::kKind) return nullptr;
  return h;
}

// The handle's object if it is still alive and usable by the script, else null.
KRO_Object* liveObject(LuaBinding* b, const Handle* h) {
  if (!b->host().objects().isAlive(h->object, h->serial)) return nullptr;
  if (b->objects().isRetired(h->object, h->serial)) return nullptr;
  return h->object;
}

bool isRetired(LuaBinding* b, const Handle* h) { return b->objects().removedByScript(h->serial); }

// Pushes why a handle's object is gone.
const char* pushDeletedText(lua_State* L, LuaBinding* b, const Handle* h) {
  return pushMessage(L, deletedText(className(b, h->classId), isRetired(b, h)));
}

KRO_Object* checkLive(lua_State* L, LuaBinding* b, int idx, const char* context) {
  Handle* h = testHandle(L, idx);
  if (h == nullptr) {
    raiseGot(L, idx, "%s: expected a plexa object", context);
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

// Whether the plugin's result is an object the host knows alive, before anything reads it: the
// plugin may hand back a pointer to an object that has been freed since it got it.
void checkKnown(lua_State* L, LuaBinding* b, KRO_Object* o) {
  if (b->host().objects().serialOf(o) == 0)
    raise(L, "the plugin handed out an object the host does not know (%p)", static_cast<void*>(o));
}

// An object result: nil for null, a Lua string for a host string, else a handle.
void pushResultObject(lua_State* L, LuaBinding* b, KRO_Object* o) {
  if (o != nullptr) checkKnown(L, b, o);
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
      if (o != nullptr) checkKnown(L, b, o);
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

// --- the host's own objects ----------------------------------------------------------------------

bool isFloatArray(LuaBinding* b, const KRO_Object* o) { return b->host().isA(o, KRO_CLASS_FLOATARRAY); }
bool isBuffer(LuaBinding* b, const KRO_Object* o) { return b->host().isA(o, KRO_CLASS_BUFFER); }
bool isRecordClass(LuaBinding* b, uint32_t classId) { return b->host().isA(classId, runtime::kHostRecordClassId); }

uint32_t checkArrayIndex(lua_State* L, const KRO_FloatArray* fa, int idx) {
  int32_t i = 0;
  if (lua_type(L, idx) == LUA_TBOOLEAN || !toInt32(L, idx, &i)) {
    raiseGot(L, idx, "%s", kIndexMustBeIntegerGot);
  }
  if (i < 0 || uint32_t(i) >= fa->numElements) {
    pushMessage(L, indexOutOfRange(i, fa->numElements));
    raise(L, "%s", lua_tostring(L, -1));
  }
  return uint32_t(i);
}

// The live object of argument 1 if it is of the class; the built-in methods can be taken from
// one object and called on another.
KRO_Object* checkLiveOf(lua_State* L, LuaBinding* b, uint32_t classId, const char* context) {
  KRO_Object* o = checkLive(L, b, 1, context);
  if (!b->host().isA(o, classId)) raiseGot(L, 1, "%s: expected a %s", context, className(b, classId));
  return o;
}

int stringText(lua_State* L) {
  KRO_Object* o = checkLiveOf(L, binding(L), KRO_CLASS_STRING, "String:text");
  pushText(L, o);
  return 1;
}

int bufferBytes(lua_State* L) {
  auto* s = static_cast<runtime::HostMemoryStream*>(checkLiveOf(L, binding(L), KRO_CLASS_BUFFER, "Buffer:bytes"));
  lua_pushlstring(L, reinterpret_cast<const char*>(s->data()), s->byteSize());
  return 1;
}

int bufferSeek(lua_State* L) {
  LuaBinding* b = binding(L);
  auto* s = static_cast<runtime::HostMemoryStream*>(checkLiveOf(L, b, KRO_CLASS_BUFFER, "Buffer:seek"));
  int32_t offset = 0;
  if (!toInt32(L, 2, &offset) || offset < 0) {
    raiseGot(L, 2, "Buffer:seek: the offset must be a whole number of bytes from the start");
  }
  s->kroStreamSeek(offset, 0);
  return 0;
}

int bufferSize(lua_State* L) {
  auto* s = static_cast<runtime::HostMemoryStream*>(checkLiveOf(L, binding(L), KRO_CLASS_BUFFER, "Buffer:size"));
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
  idx = lua_absindex(L, idx);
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
      pushMessage(L, quoted(key));
      raiseGot(L, idx, "record field %s takes a number, a string or a boolean", lua_tostring(L, -1));
  }
  auto* record = static_cast<runtime::HostRecord*>(o);
  record->kroMetaClassMemberSet(record->addField(key), &v);
}

// --- the handle metatable -----------------------------------------------------------------------

int handleIndex(lua_State* L) {
  LuaBinding* b = binding(L);
  Handle* h = testHandle(L, 1);
  if (h == nullptr) raiseGot(L, 1, "expected a plexa object");
  const char* cls = className(b, h->classId);

  if (lua_type(L, 2) == LUA_TNUMBER) {
    KRO_Object* o = checkLive(L, b, 1, "float array");
    if (!isFloatArray(b, o)) raise(L, "a %s has no numbered elements", cls);
    auto* fa = static_cast<KRO_FloatArray*>(o);
    lua_pushnumber(L, double(fa->elements[checkArrayIndex(L, fa, 2)]));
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
    pushMessage(L, quoted(key));
    raise(L, "the record has no field %s", lua_tostring(L, -1));
  }

  {
    std::vector<std::string_view> names;
    for (const MethodMeta* m : b->catalog().visibleMethods(h->classId)) names.emplace_back(m->name);
    for (const BuiltinMethod& bm : kBuiltinMethods)
      if (b->host().isA(h->classId, bm.classId)) names.emplace_back(bm.name);
    pushMessage(L, noMethod(cls, key, names));
  }
  raise(L, "%s", lua_tostring(L, -1));
}

int handleNewIndex(lua_State* L) {
  LuaBinding* b = binding(L);
  Handle* h = testHandle(L, 1);
  if (h == nullptr) raiseGot(L, 1, "expected a plexa object");
  const char* cls = className(b, h->classId);
  if (lua_type(L, 2) == LUA_TNUMBER) {
    KRO_Object* o = checkLive(L, b, 1, "float array");
    if (!isFloatArray(b, o)) raise(L, "a %s has no numbered elements", cls);
    auto* fa = static_cast<KRO_FloatArray*>(o);
    const uint32_t i = checkArrayIndex(L, fa, 2);
    if (lua_type(L, 3) != LUA_TNUMBER) {
      raiseGot(L, 3, "%s", kElementsAreNumbersGot);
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
  if (h == nullptr) raiseGot(L, 1, "expected a plexa object");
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

void installHandles(lua_State* L, LuaBinding* b) {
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
  setFunctions(L, b, kHandleFunctions);
  lua_pushliteral(L, "plexa object");
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
}

}  // namespace plexa::lua
