// The few pieces of the binding that its other Lua modules (LuaAudio) share: the binding behind
// a Lua function (its first upvalue), errors that name the script's line, and handles.
#pragma once

#include <cstdarg>

struct lua_State;
class KRO_Object;

namespace plexa::lua {

class LuaBinding;

// The binding of a function registered with it as upvalue 1.
LuaBinding* bindingOf(lua_State* L);
// Raises a Lua error prefixed with the script's file and line. No C++ object with a destructor
// may be alive in the calling frames.
[[noreturn]] void raiseError(lua_State* L, const char* format, ...);
// The live object of the handle at idx, or an error naming `context`.
KRO_Object* checkObject(lua_State* L, int idx, const char* context);
// Pushes the handle of a live object (nil for null).
void pushObject(lua_State* L, KRO_Object* object);

// Adds plexa._sink and plexa.loadsamples to the table on top of the stack.
void installAudio(lua_State* L, LuaBinding* binding);

}  // namespace plexa::lua
