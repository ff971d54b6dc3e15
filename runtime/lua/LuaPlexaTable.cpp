// The functions of the plexa table: creating objects, classes and their ancestry, host strings,
// float arrays, buffers and records, deleting, and the hidden primitives the prelude builds on.
#include <cstring>

#include "Limits.h"
#include "ReferenceHost.h"
#include "builtins/HostMemoryStream.h"
#include "builtins/HostRecord.h"
#include "builtins/HostScalarArray.h"
#include "abi/KRO_Helpers.h"
#include "script/MethodTable.h"
#include "lua/LuaSupport.h"

namespace plexa::lua {

// Looks up the class named by argument idx for the functions here that need its catalog entry, so
// a return always carries a valid pointer. An unknown name raises instead. The message is first
// copied onto the Lua stack, so the temporary C++ string is gone before raise leaves the function.
const ClassMeta* checkClass(lua_State* L, LuaBinding* b, int idx, const char* context) {
  const char* name = luaL_checkstring(L, idx);
  if (const ClassMeta* c = b->catalog().find(name)) return c;
  pushMessage(L, unknownClass(context, name, b->catalog()));
  raise(L, "%s", lua_tostring(L, -1));
}

namespace {

// Far more than any patch needs, and small enough that the element count stays a 32-bit value
// and the allocation a sane one.
constexpr lua_Integer kMaxFloatArrayElements = lua_Integer(1) << 28;

// The new object is adopted before its handle is pushed, so it is already in the script's object
// list, the one plexa.delete consults, if making the handle fails.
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

// The class name is resolved before the first argument is looked at, so a misspelled class raises
// even when the value is no plexa object.
int plexaIsa(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* name = luaL_checkstring(L, 2);
  const auto* target = b->host().findClass(name);
  if (target == nullptr) {
    pushMessage(L, unknownClass("plexa.isa", name, b->catalog()));
    raise(L, "%s", lua_tostring(L, -1));
  }
  // A value that is not a handle, such as a number or nil, answers false. Only handles go on to
  // the liveness check.
  if (testHandle(L, 1) == nullptr) {
    lua_pushboolean(L, 0);
    return 1;
  }
  KRO_Object* o = checkLive(L, b, 1, "plexa.isa");
  lua_pushboolean(L, b->host().isA(o, target->id) ? 1 : 0);
  return 1;
}

// The name comes from the class id stored in the handle, not from the object, so no live object is
// needed. Other values give Lua's fail value, nil.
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
    // Every element is checked before the host object is made, so a bad table costs no allocation.
    // The raw type is compared, so the string "3" is refused although Lua could convert it.
    for (lua_Integer k = 1; k <= n; ++k)
      if (lua_rawgeti(L, 1, k) != LUA_TNUMBER) {
        raiseGot(L, -1, "plexa.floatarray: element %d of the table must be a number", int(k));
      } else {
        lua_pop(L, 1);
      }
  } else if (lua_isinteger(L, 1) || (lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) == std::floor(lua_tonumber(L, 1)))) {
    // A float with a whole value counts as a size: 4.0 gives 4 elements, while 4.5 falls through
    // to the error.
    n = lua_isinteger(L, 1) ? lua_tointeger(L, 1) : lua_Integer(lua_tonumber(L, 1));
  } else {
    raiseGot(L, 1, "plexa.floatarray: expected a number of elements or a table of numbers");
  }
  // This check must stay ahead of the uint32_t casts below. The upper bound is 2^28 = 268435456
  // elements, which is 1 GiB of 4-byte floats.
  if (n < 0 || n > kMaxFloatArrayElements)
    raise(L, "plexa.floatarray: %I elements is not a possible size (0 .. %I)", n, kMaxFloatArrayElements);

  auto* fa = static_cast<runtime::HostFloatArray*>(b->host().hostNewObject(KRO_CLASS_FLOATARRAY));
  if (fa == nullptr) raise(L, "plexa.floatarray: the host could not create a float array");
  // Adopted before the allocation, because a failed allocation raises and nothing after it would
  // run to record the object.
  b->objects().adopt(fa);
  if (fa->kroArrayAlloc(uint32_t(n), 0, 0, 0) == 0) raise(L, "plexa.floatarray: no memory for %I elements", n);
  fa->numElements = uint32_t(n);
  if (fromTable)
    for (lua_Integer k = 1; k <= n; ++k) {
      // The second pass needs no type check, since the first one accepted numbers only and raw
      // reads run no metamethods. Each double is narrowed to float, so 0.1 is stored as about
      // 0.100000001.
      lua_rawgeti(L, 1, k);
      fa->elements[k - 1] = float(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
  pushHandle(L, b, fa);
  return 1;
}

int plexaString(lua_State* L) {
  LuaBinding* b = binding(L);
  // The type is tested rather than converted: lua_tostring would otherwise accept a number and
  // turn it into a string.
  if (lua_type(L, 1) != LUA_TSTRING) {
    raiseGot(L, 1, "plexa.string: expected a Lua string");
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
      raiseGot(L, 1, "plexa.buffer: expected nothing or the bytes to start with");
    }
    bytes = lua_tolstring(L, 1, &len);
  }
  auto* s = static_cast<runtime::HostMemoryStream*>(b->host().hostNewObject(KRO_CLASS_BUFFER));
  if (s == nullptr) raise(L, "plexa.buffer: the host could not create a buffer");
  b->objects().adopt(s);
  // Nothing, nil and an empty string all skip the write and leave the buffer as the host made it.
  if (bytes != nullptr && len > 0) {
    // The size is compared first, so the narrowing to uint32_t and int32_t is reached only for
    // lengths up to kMaxSize. A short write counts as a failure too.
    if (len > runtime::HostMemoryStream::kMaxSize ||
        s->kroStreamWrite(reinterpret_cast<const uint8_t*>(bytes), uint32_t(len)) != int32_t(len))
      raise(L, "plexa.buffer: no memory for %d bytes", int(len));
    // Moves the position back to the start, so that reading begins with the first byte given
    // rather than after the last.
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
    // This test must come before lua_tostring below, which would convert a numeric key in place
    // and confuse the next lua_next.
    if (lua_type(L, -2) != LUA_TSTRING) {
      raiseGot(L, -2, "plexa.record: field names must be strings");
    }
    setRecordMember(L, b, o, lua_tostring(L, -2), -1);
    // Pops the value and keeps the key, which lua_next needs to find the following pair.
    // setRecordMember therefore has to leave the stack as it found it.
    lua_pop(L, 1);
  }
  pushHandle(L, b, o);
  return 1;
}

int plexaDelete(lua_State* L) {
  LuaBinding* b = binding(L);
  Handle* h = testHandle(L, 1);
  if (h == nullptr) {
    raiseGot(L, 1, "plexa.delete: expected a plexa object");
  }
  // Taken from the handle, so the messages can name the class even when the object is gone.
  const char* cls = className(b, h->classId);
  if (liveObject(b, h) == nullptr) {
    pushMessage(L, alreadyDeleted("plexa.delete", cls));
    raise(L, "%s", lua_tostring(L, -1));
  }
  // The two refusals raise and so never run on into the next case. Any other result counts as
  // deleted.
  switch (b->objects().remove(h->object, h->serial)) {
    case ScriptObjects::Removal::NotOwned:
      pushMessage(L, notCreatedByScript("plexa.delete", cls));
      raise(L, "%s", lua_tostring(L, -1));
    case ScriptObjects::Removal::Held: {
      // The hold is read without a null check, so this relies on remove leaving it in place
      // whenever it reports Held.
      const ScriptObjects::Hold* hold = b->objects().heldBy(h->object, h->serial);
      // The hold keeps its method as an untyped pointer, so whoever records a hold must store a
      // MethodMeta there. The message names both the holder's own class and the class that owns
      // the method, which differ when the method is inherited.
      const auto* m = static_cast<const MethodMeta*>(hold->method);
      pushMessage(L, heldByPlugin("plexa.delete", cls, className(b, hold->holder->classId),
                                  className(b, m->ownerId), *m));
      raise(L, "%s", lua_tostring(L, -1));
    }
    default:
      return 0;
  }
}

// plexa._nokeep(className, methodName): the method uses its object arguments only during the
// call, or keeps them only where the plugin lets go by itself.
int plexaNoKeep(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* cls = luaL_checkstring(L, 1);
  const char* method = luaL_checkstring(L, 2);
  // An unknown class is passed over without an error, as in plexa._hook. The method name is handed
  // on unchecked.
  if (const ClassMeta* c = b->catalog().find(cls)) b->setNoKeep(c->id, method);
  return 0;
}

// The text is passed as an argument to "%s", so a percent sign in it is not taken for a format.
int plexaRaise(lua_State* L) { raise(L, "%s", luaL_checkstring(L, 1)); }

int plexaHook(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* cls = luaL_checkstring(L, 1);
  const char* method = luaL_checkstring(L, 2);
  luaL_checktype(L, 3, LUA_TFUNCTION);
  // A class this plugin does not have needs no replacement.
  const ClassMeta* c = b->catalog().find(cls);
  if (c == nullptr) return 0;
  // luaL_ref pops whatever is on top, so the function is copied there first, in case the caller
  // passed further arguments. The registry reference keeps it from being collected.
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
  // Names follow lookupOrder. Each id is dereferenced straight from the catalog, so every id in
  // that list must have an entry there.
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
      // parameterClasses runs parallel to parameterTypes. An empty entry means that no class is
      // known for the parameter, and the plain type name is shown.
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
    // Keeps the constants of the class itself and of its ancestors, which is why each row also
    // names its owner.
    if (!b->host().isA(c->id, cm.ownerId)) continue;
    lua_newtable(L);
    lua_pushstring(L, cm.name.c_str());
    lua_setfield(L, -2, "name");
    // The value has one member per type, so the type must pick which one is read. Everything but a
    // float is read as an integer.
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

// plexa._methodowners(className): {method name = the class whose method a call by that name
// reaches}, the pairs plexa._classinfo's methods list, without building the rest of the page:
// the prelude walks every class this way at start-up.
int plexaMethodOwners(lua_State* L) {
  LuaBinding* b = binding(L);
  const ClassMeta* c = checkClass(L, b, 1, "plexa._methodowners");
  const std::vector<const MethodMeta*> methods = b->catalog().visibleMethods(c->id);
  lua_createtable(L, 0, int(methods.size()));
  for (const MethodMeta* m : methods) {
    lua_pushstring(L, className(b, m->ownerId));
    lua_setfield(L, -2, m->name.c_str());
  }
  return 1;
}

// plexa._resize(fa, n): the float array's element count becomes n, within what it holds, so the
// last chunk of a render can be shorter while the array is reused.
int plexaResize(lua_State* L) {
  LuaBinding* b = binding(L);
  KRO_Object* o = checkLive(L, b, 1, "plexa._resize");
  if (!isFloatArray(b, o)) raiseGot(L, 1, "plexa._resize: expected a float array");
  // Only now is it known to be one.
  auto* fa = static_cast<KRO_FloatArray*>(o);
  // Stricter than plexa.floatarray: 4.0 is refused here because only Lua's integer subtype passes.
  if (!lua_isinteger(L, 2)) raiseGot(L, 2, "plexa._resize: expected a whole number of elements");
  const lua_Integer n = lua_tointeger(L, 2);
  if (n < 0 || n > lua_Integer(fa->maxElements))
    raise(L, "plexa._resize: %I elements is more than the float array holds (%I)", n, lua_Integer(fa->maxElements));
  // Only the count in use changes, not the storage. With maxElements 512, an array cut to 100 can
  // go back to 512, while 513 raises above.
  fa->numElements = uint32_t(n);
  return 0;
}

int plexaLiveObjects(lua_State* L) {
  // This asks the host's own object list, not the list of objects the script adopted.
  lua_pushinteger(L, lua_Integer(binding(L)->host().objects().liveCount()));
  return 1;
}

// Lua calls this only when a name is absent from the const table, so it has no value to return and
// a misspelled constant raises instead of reading as nil.
int constIndex(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* name = luaL_checkstring(L, 2);
  pushMessage(L, unknownConstant(name, b->catalog()));
  raise(L, "%s", lua_tostring(L, -1));
}

int constNewIndex(lua_State* L) { raise(L, "%s", kConstantsReadOnly); }

}  // namespace

// Expects the plexa table on top of the stack and leaves it there: each value pushed below is
// consumed by the lua_setfield that stores it.
void installPlexaTable(lua_State* L, LuaBinding* b) {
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
      {"_nokeep", plexaNoKeep},
      {"_classinfo", plexaClassInfo},
      {"_methodowners", plexaMethodOwners},
      {"_liveobjects", plexaLiveObjects},
      {"_resize", plexaResize},
      {nullptr, nullptr}};
  setFunctions(L, b, kPlexaFunctions);
  // Which bits this plexa renders a patch to (docs/sound.md); a saved patch names it.
  lua_pushinteger(L, PLEXA_SOUND_VERSION);
  lua_setfield(L, -2, "soundversion");
  // The shared ranges of the render's settings, {lo, hi} by name, for the prelude's checks.
  lua_newtable(L);
  for (const runtime::Limit& limit : runtime::kLimits) {
    lua_createtable(L, 2, 0);
    lua_pushinteger(L, lua_Integer(limit.lo));
    lua_rawseti(L, -2, 1);
    lua_pushinteger(L, lua_Integer(limit.hi));
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, limit.name);
  }
  lua_setfield(L, -2, "_limits");
  lua_newtable(L);
  // The constants are filled in before the metatable is attached. The other way round,
  // lua_setfield would trigger __newindex for the first new name and raise.
  for (const ConstantMeta& c : b->catalog().constants()) {
    if (c.type == KRO_TYPE_FLOAT) lua_pushnumber(L, double(c.value.f));
    else lua_pushinteger(L, c.value.i);
    lua_setfield(L, -2, c.name.c_str());
  }
  lua_newtable(L);
  static const luaL_Reg kConstFunctions[] = {{"__index", constIndex}, {"__newindex", constNewIndex}, {nullptr, nullptr}};
  setFunctions(L, b, kConstFunctions);
  lua_setmetatable(L, -2);
  lua_setfield(L, -2, "const");
}

}  // namespace plexa::lua
