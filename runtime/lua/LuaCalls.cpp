// A published method called from Lua: the arguments converted into cells by the method's type
// codes, the call through the class's wrapper, the result converted back.
#include <cmath>
#include <cstring>

#include "ReferenceHost.h"
#include "abi/KRO_Helpers.h"
#include "script/MethodTable.h"
#include "lua/LuaSupport.h"
#include "lua/ScriptMessages.h"

namespace plexa::lua {

namespace {

constexpr size_t kMaxParameters = 32;

}  // namespace


// Whole numbers within the signed 32-bit range, as integers or integral floats; booleans as 1/0.
bool toInt32(lua_State* L, int idx, int32_t* out) {
  if (lua_type(L, idx) == LUA_TBOOLEAN) {
    *out = lua_toboolean(L, idx) ? 1 : 0;
    return true;
  }
  if (lua_type(L, idx) != LUA_TNUMBER) return false;
  if (lua_isinteger(L, idx)) return wholeInt32(int64_t(lua_tointeger(L, idx)), out);
  return wholeInt32(double(lua_tonumber(L, idx)), out);
}

// `kept`: whether the method may keep its object arguments beyond the call.
KRO_Cell convertArgument(lua_State* L, LuaBinding* b, const char* cls, const MethodMeta* m, size_t p, int idx,
                         bool kept) {
  KRO_Cell cell;
  cell.any = nullptr;
  const int argNo = int(p) + 1;
  switch (m->parameterTypes[p]) {
    case KRO_TYPE_INT: {
      if (!toInt32(L, idx, &cell.i)) {
        pushMessage(L, intArgumentGot(cls, *m, argNo));
        raiseGot(L, idx, "%s", lua_tostring(L, -1));
      }
      return cell;
    }
    case KRO_TYPE_FLOAT: {
      if (lua_type(L, idx) == LUA_TBOOLEAN) cell.f = lua_toboolean(L, idx) ? 1.0f : 0.0f;
      else if (lua_type(L, idx) == LUA_TNUMBER) cell.f = float(lua_tonumber(L, idx));
      else {
        pushMessage(L, floatArgumentGot(cls, *m, argNo));
        raiseGot(L, idx, "%s", lua_tostring(L, -1));
      }
      return cell;
    }
    case KRO_TYPE_OBJECT: {
      KRO_Object* o = nullptr;
      if (lua_isnil(L, idx)) return cell;
      if (lua_type(L, idx) == LUA_TSTRING && !kept) {
        // Used during the call only (a name lookup): the slot's one string, so that a lookup in
        // every event makes no new object.
        auto* s = b->scratchString(p);
        if (s == nullptr) raise(L, "the host could not create a string");
        s->copy(lua_tostring(L, idx));
        o = s;
      } else if (lua_type(L, idx) == LUA_TSTRING) {
        // Kept until the script ends: the plugin may hold on to it.
        o = newHostString(L, b, lua_tostring(L, idx));
      } else if (Handle* h = testHandle(L, idx)) {
        o = liveObject(b, h);
        if (o == nullptr) {
          pushMessage(L, deletedArgument(cls, *m, argNo, deletedText(className(b, h->classId), isRetired(b, h))));
          raise(L, "%s", lua_tostring(L, -1));
        }
      } else {
        pushMessage(L, objectArgumentGot(cls, *m, argNo, kLuaTerms));
        raiseGot(L, idx, "%s", lua_tostring(L, -1));
      }
      const std::string& required = m->parameterClasses[p];
      if (!required.empty()) {
        const auto* rc = b->host().findClass(required);
        if (rc != nullptr && !b->host().isA(o, rc->id)) {
          pushMessage(L, classArgumentGot(cls, *m, argNo, required));
          raiseGot(L, idx, "%s", lua_tostring(L, -1));
        }
      }
      cell.o = o;
      return cell;
    }
    default:
      pushMessage(L, untransferableParameter(cls, *m, argNo));
      raise(L, "%s", lua_tostring(L, -1));
  }
}

// The method may keep its object arguments: each becomes held by self in the method's slot, so
// that the script cannot free it under the plugin. An object the plugin owns itself (a port, a
// wire) goes with its module, which the host cannot see coming: such an object is refused.
void keepArguments(lua_State* L, LuaBinding* b, KRO_Object* self, const char* cls, const MethodMeta* m,
                   const KRO_Cell* cells) {
  for (size_t p = 0; p < m->parameterTypes.size(); ++p) {
    if (m->parameterTypes[p] != KRO_TYPE_OBJECT) continue;
    KRO_Object* o = cells[p].o;
    if (o != nullptr) {
      const uint64_t serial = b->host().objects().serialOf(o);
      const auto* c = b->host().findClass(o->classId);
      if (c != nullptr && !c->builtin && !b->objects().owns(o, serial)) {
        pushMessage(L, pluginObjectNotKept(cls, *m, int(p) + 1, c->name.c_str()));
        raise(L, "%s", lua_tostring(L, -1));
      }
    }
    b->objects().hold(self, m, uint32_t(p), o);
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
    pushMessage(L, inMethod(cls, *m, deletedText(cls, isRetired(b, h))));
    raise(L, "%s", lua_tostring(L, -1));
  }
  if (!b->host().isA(self, m->ownerId)) {
    pushMessage(L, notAMethodOf(className(b, m->ownerId), *m, cls));
    raise(L, "%s", lua_tostring(L, -1));
  }

  const size_t n = m->parameterTypes.size();
  const int given = lua_gettop(L) - 1;
  if (n > kMaxParameters) {
    pushMessage(L, tooManyParameters(cls, *m));
    raise(L, "%s", lua_tostring(L, -1));
  }
  if (given != int(n)) {
    pushMessage(L, wrongArgumentCount(cls, *m, given));
    raise(L, "%s", lua_tostring(L, -1));
  }
  KRO_Cell cells[kMaxParameters + 1];
  const bool kept = b->keepsArguments(m->ownerId, m->name);
  for (size_t p = 0; p < n; ++p) cells[p] = convertArgument(L, b, cls, m, p, int(p) + 2, kept);
  if (kept) keepArguments(L, b, self, cls, m, cells);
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
      pushMessage(L, unknownResultType(cls, *m));
      raise(L, "%s", lua_tostring(L, -1));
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

}  // namespace plexa::lua
