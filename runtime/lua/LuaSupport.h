// What the files of the Lua binding share: the binding behind a Lua function (its first
// upvalue), errors that name the script's line, handles, and the host's own objects. The files:
//   LuaErrors.cpp      where an error happened, raising it, describing a value, suggestions
//   LuaHandles.cpp     handles (pointer + serial), results as Lua values, the host's own objects
//                      (strings, float arrays, buffers, records) and the handle metatable
//   LuaCalls.cpp       a published method called from Lua: argument conversion and dispatch
//   LuaPlexaTable.cpp  the functions of the plexa table and plexa.const
//   LuaAudio.cpp       the render sink and plexa.loadsamples
//   LuaPictures.cpp    the drawing primitives the prelude's pictures build on
//   LuaBinding.cpp     the Lua state, the prelude, running scripts and the commands
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "lua/LuaBinding.h"
#include "lua/ScriptMessages.h"
#include "pictures/RenderPlot.h"

class KRO_Object;
class KRO_String;
class KRO_Value;

namespace plexa::modules {
struct PictureModule;
}

namespace plexa::lua {

struct ClassMeta;
struct MethodMeta;

// A script's reference to a host object: the pointer, and the serial the registry gave the
// object, which tells a live object from a freed one or a newcomer at the same address.
struct Handle {
  // Tells a handle from another userdata that a script gave the handle metatable (debug).
  static constexpr uint32_t kKind = 0x6f617870;  // "pxao"
  KRO_Object* object;
  uint64_t serial;
  uint32_t classId;
  uint32_t kind = kKind;
};

inline constexpr char kHandleMeta[] = "plexa.object";
inline constexpr char kHandleCache[] = "plexa.handles";  // pointer -> handle, weak values
inline constexpr char kMethodCache[] = "plexa.methods";  // class id -> {name -> function}

// The binding of a function registered with it as upvalue 1.
inline LuaBinding* binding(lua_State* L) {
  return static_cast<LuaBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Registers functions with the binding as their upvalue into the table on top of the stack.
// Each is wrapped so that no C++ exception (no memory in a container, say) crosses into Lua: it
// becomes a Lua error.
void setFunctions(lua_State* L, LuaBinding* b, const luaL_Reg* functions);

// --- errors (LuaErrors.cpp) -----------------------------------------------------------------------

// Every part of the prelude is a chunk named "=plexa prelude" or "=plexa prelude (part)".
inline constexpr char kPreludeChunk[] = "=plexa prelude";
// Whether a chunk name is one of the prelude's parts.
bool isPreludeChunk(const char* source);
// Raises a Lua error prefixed with the script's file and line. No C++ object with a destructor
// may be alive in the calling frames: the error unwinds them without running it.
[[noreturn]] void vraise(lua_State* L, const char* format, va_list ap);
[[noreturn]] void raise(lua_State* L, const char* format, ...);
// Raises the formatted message followed by ", got " and a description of the value at idx.
[[noreturn]] void raiseGot(lua_State* L, int idx, const char* format, ...);
// The Lua host's words for its own values in the shared messages.
inline constexpr HostTerms kLuaTerms{"Lua", "nil"};
// Pushes a text built in C++ (a shared message) and answers it. The C++ string is a temporary of
// the caller's statement, gone before the next one raises.
const char* pushMessage(lua_State* L, const std::string& text);
const char* className(LuaBinding* b, uint32_t classId);
// Pushes a short description of the value at idx, for error messages: "nil", "1.5", "the string
// \"smp\"", "a SyInput".
const char* describeValue(lua_State* L, LuaBinding* b, int idx);
// Turns any error value into a message (the handler of the binding's protected calls).
int messageHandler(lua_State* L);

// --- handles and the host's own objects (LuaHandles.cpp) -------------------------------------------

Handle* testHandle(lua_State* L, int idx);
// The handle's object if it is still alive and usable by the script, else null.
KRO_Object* liveObject(LuaBinding* b, const Handle* h);
// Whether the handle's object is a float array the script deleted (retired, its storage kept).
bool isRetired(LuaBinding* b, const Handle* h);
// Pushes why a handle's object is gone.
const char* pushDeletedText(lua_State* L, LuaBinding* b, const Handle* h);
// The live object of the handle at idx, or an error naming `context`.
KRO_Object* checkLive(lua_State* L, LuaBinding* b, int idx, const char* context);
// Pushes the one handle of a live object (the same Lua value each time, so handles compare
// equal); nil for null.
void pushHandle(lua_State* L, LuaBinding* b, KRO_Object* o);
// An object result: nil for null, a Lua string for a host string, else a handle.
void pushResultObject(lua_State* L, LuaBinding* b, KRO_Object* o);
// A KRO_Value result as the matching Lua value; what the value owns becomes the script's.
int pushValue(lua_State* L, LuaBinding* b, KRO_Value& v);
// A new host string holding `text`, owned by the script.
KRO_String* newHostString(lua_State* L, LuaBinding* b, const char* text);
bool isFloatArray(LuaBinding* b, const KRO_Object* o);
// Stores a Lua value into a record member (added when missing); the record takes it over.
void setRecordMember(lua_State* L, LuaBinding* b, KRO_Object* o, const char* key, int idx);
// Creates the handle caches and the handle metatable.
void installHandles(lua_State* L, LuaBinding* b);

// --- method calls (LuaCalls.cpp) ----------------------------------------------------------------------

// Whole numbers within the signed 32-bit range, as integers or integral floats; booleans as 1/0.
bool toInt32(lua_State* L, int idx, int32_t* out);
// Pushes what `name` reaches on an object of the class, or nothing (answers false). A method the
// prelude replaced (plexa._hook) is its replacement, built around the method it replaces.
bool pushResolvedMethod(lua_State* L, LuaBinding* b, const ClassMeta& c, const char* name);

// --- the plexa table (LuaPlexaTable.cpp, LuaAudio.cpp) ---------------------------------------------

// Adds the plexa table's functions and plexa.const to the table on top of the stack.
void installPlexaTable(lua_State* L, LuaBinding* b);
// The class named by argument `idx`, or a Lua error naming `context` with a suggestion.
const ClassMeta* checkClass(lua_State* L, LuaBinding* b, int idx, const char* context);
// Adds plexa._classnotes and plexa._portunit (LuaNotes.cpp) to the table on top of the stack.
void installNotes(lua_State* L, LuaBinding* b);
// Adds plexa._sink and plexa.loadsamples to the table on top of the stack.
void installAudio(lua_State* L, LuaBinding* binding);
// The live module's Lua functions (LuaLive.cpp, in libplexa_live.so).
void installLive(lua_State* L, LuaBinding* binding);
// Adds stubs for the functions of the host's modules (LuaModules.cpp), which open their module
// when first called.
void installModules(lua_State* L, LuaBinding* binding);

// --- pictures (LuaPictures.cpp, in libplexa_pictures.so; the host reaches them through its table) ---

// The pictures module, opened on first use, or an error.
const modules::PictureModule* pictureModule(lua_State* L);

// Raises an error naming `context` unless a picture can be written to `path`.
void checkPicturePath(lua_State* L, const char* context, const char* path, bool allowDot);
// The layout of a render's picture as a table (see RenderPlot.h for what it means).
void pushRenderLayout(lua_State* L, const pictures::RenderPlot::Layout& layout);
// Adds the drawing primitives (plexa._chart, plexa._drawgraph, plexa._spectrum) to the table on
// top of the stack.
void installPictures(lua_State* L, LuaBinding* binding);

}  // namespace plexa::lua
