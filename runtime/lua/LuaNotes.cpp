// What the plugin says of its classes (abi/KRO_Notes.h) as Lua tables: plexa._classnotes(class)
// for describe, choices, save and plot, and plexa._portunit, which turns a port's value into its
// physical quantity by the port's formula. Nothing here knows a particular class.
#include <cmath>

#include "lua/LuaSupport.h"
#include "lua/PortUnits.h"

namespace plexa::lua {

namespace {

// A number as Lua shows it best: an integer when it is one.
void pushNumber(lua_State* L, double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) lua_pushinteger(L, lua_Integer(v));
  else lua_pushnumber(L, v);
}

void setString(lua_State* L, const char* key, const char* value) {
  if (value == nullptr) return;
  lua_pushstring(L, value);
  lua_setfield(L, -2, key);
}

void pushFormula(lua_State* L, const KRO_Formula& f) {
  lua_newtable(L);
  lua_pushstring(L, formulaName(f.form));
  lua_setfield(L, -2, "form");
  setString(L, "unit", f.unit);
  const double params[3] = {f.a, f.b, f.c};
  const char* names[3] = {"a", "b", "c"};
  for (int k = 0; k < 3; ++k) {
    lua_pushnumber(L, params[k]);
    lua_setfield(L, -2, names[k]);
  }
  if (f.points != nullptr) {
    lua_createtable(L, int(2 * f.numPoints), 0);
    for (uint32_t k = 0; k < 2 * f.numPoints; ++k) {
      lua_pushnumber(L, f.points[k]);
      lua_rawseti(L, -2, lua_Integer(k + 1));
    }
    lua_setfield(L, -2, "points");
  }
}

void setNumber(lua_State* L, const char* key, double value) {
  pushNumber(L, value);
  lua_setfield(L, -2, key);
}

// {name, mode, channels, meaning, unit, choices = {name = value}, rows = {...}, formula = {...}},
// and for an input min, max and reset.
void pushPort(lua_State* L, const char* name, int32_t mode, uint32_t channels, const KRO_PortNote& n) {
  lua_newtable(L);
  setString(L, "name", name);
  setNumber(L, "mode", mode);
  setNumber(L, "channels", channels);
  setString(L, "meaning", n.meaning);
  setString(L, "unit", n.unit);
  if (n.choices != nullptr) {
    lua_newtable(L);
    for (const KRO_Choice* c = n.choices; c->name != nullptr; ++c) {
      pushNumber(L, double(c->value));
      lua_setfield(L, -2, c->name);
    }
    lua_setfield(L, -2, "choices");
  }
  if (n.rows != nullptr) {
    lua_newtable(L);
    lua_Integer k = 1;
    for (const char* const* r = n.rows; *r != nullptr; ++r) {
      lua_pushstring(L, *r);
      lua_rawseti(L, -2, k++);
    }
    lua_setfield(L, -2, "rows");
  }
  if (n.formula.form != KRO_FORMULA_NONE) {
    pushFormula(L, n.formula);
    lua_setfield(L, -2, "formula");
  }
}

// plexa._classnotes(className): nil, or {summary, complete, jitters, random, picture, settings =
// {name = value}, lists = {name = count} (the settings that are lists, by index), inputs =
// {port...}, outputs = {port...}}.
int plexaClassNotes(lua_State* L) {
  LuaBinding* b = binding(L);
  const KRO_ClassNotes* n = checkClass(L, b, 1, "plexa._classnotes")->notes;
  if (n == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  lua_newtable(L);
  setString(L, "summary", n->summary);
  setString(L, "picture", n->picture);
  lua_pushboolean(L, (n->flags & KRO_NOTES_SETTINGS_COMPLETE) != 0);
  lua_setfield(L, -2, "complete");
  lua_pushboolean(L, (n->flags & KRO_NOTES_JITTERS) != 0);
  lua_setfield(L, -2, "jitters");
  lua_pushboolean(L, (n->flags & KRO_NOTES_DRAWS_RANDOM) != 0);
  lua_setfield(L, -2, "random");
  lua_newtable(L);
  for (uint32_t k = 0; n->settings != nullptr && k < n->numSettings; ++k) {
    if (n->settings[k].name == nullptr) continue;
    pushNumber(L, n->settings[k].value);
    lua_setfield(L, -2, n->settings[k].name);
  }
  lua_setfield(L, -2, "settings");
  lua_newtable(L);
  for (uint32_t k = 0; n->settings != nullptr && k < n->numSettings; ++k) {
    if (n->settings[k].name == nullptr || n->settings[k].count == 0) continue;
    lua_pushinteger(L, lua_Integer(n->settings[k].count));
    lua_setfield(L, -2, n->settings[k].name);
  }
  lua_setfield(L, -2, "lists");
  lua_createtable(L, int(n->numInputs), 0);
  for (uint32_t k = 0; n->inputs != nullptr && k < n->numInputs; ++k) {
    const KRO_InputRow& in = n->inputs[k];
    pushPort(L, in.name, in.mode, in.numChannels, in.note);
    // Floats as they are: the ports hold these very values.
    lua_pushnumber(L, double(in.minResetValue));
    lua_setfield(L, -2, "min");
    lua_pushnumber(L, double(in.maxResetValue));
    lua_setfield(L, -2, "max");
    lua_pushnumber(L, double(in.resetValue));
    lua_setfield(L, -2, "reset");
    const std::string outside = outsideText(in);
    if (!outside.empty()) setString(L, "outside", outside.c_str());
    lua_rawseti(L, -2, lua_Integer(k + 1));
  }
  lua_setfield(L, -2, "inputs");
  lua_createtable(L, int(n->numOutputs), 0);
  for (uint32_t k = 0; n->outputs != nullptr && k < n->numOutputs; ++k) {
    const KRO_OutputRow& out = n->outputs[k];
    pushPort(L, out.name, out.mode, out.numChannels, out.note);
    lua_rawseti(L, -2, lua_Integer(k + 1));
  }
  lua_setfield(L, -2, "outputs");
  return 1;
}

// plexa._portunit(className, inputName, value, mixRate): the quantity and its unit by the input's
// formula; nil when the input has no formula.
int plexaPortUnit(lua_State* L) {
  LuaBinding* b = binding(L);
  const ClassMeta* c = checkClass(L, b, 1, "plexa._portunit");
  const KRO_InputRow* row = noteOfInput(c->notes, luaL_checkstring(L, 2));
  const double value = luaL_checknumber(L, 3);
  const double rate = luaL_checknumber(L, 4);
  if (row == nullptr || row->note.formula.form == KRO_FORMULA_NONE) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, formulaValue(row->note.formula, value, rate));
  lua_pushstring(L, row->note.formula.unit != nullptr ? row->note.formula.unit : "");
  return 2;
}

// plexa._portvalue(className, inputName, text, mixRate, bpm): the value a setting written in
// units stands for on the input, or nil and the message saying why it is none.
int plexaPortValue(lua_State* L) {
  LuaBinding* b = binding(L);
  const ClassMeta* c = checkClass(L, b, 1, "plexa._portvalue");
  const KRO_InputRow* row = noteOfInput(c->notes, luaL_checkstring(L, 2));
  size_t length = 0;
  const char* text = luaL_checklstring(L, 3, &length);
  const double rate = luaL_checknumber(L, 4);
  const double bpm = luaL_checknumber(L, 5);
  double value = 0;
  std::string error;
  if (row == nullptr) {
    lua_pushnil(L);
    lua_pushfstring(L, "'%s' of the %s has no notes: it takes a number", lua_tostring(L, 2), c->name.c_str());
    return 2;
  }
  if (!portValueOf(c->name.c_str(), *row, std::string_view(text, length), rate, bpm, &value, &error)) {
    lua_pushnil(L);
    lua_pushstring(L, error.c_str());
    return 2;
  }
  lua_pushnumber(L, value);
  return 1;
}

// plexa._seconds(text, bpm, what) and plexa._gain(text, what): a time in seconds or a gain factor
// written in units, or nil and the message.
int plexaSeconds(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  double seconds = 0;
  std::string error;
  if (!secondsOf(std::string_view(text, length), luaL_checknumber(L, 2), luaL_checkstring(L, 3), &seconds, &error)) {
    lua_pushnil(L);
    lua_pushstring(L, error.c_str());
    return 2;
  }
  lua_pushnumber(L, seconds);
  return 1;
}

int plexaGain(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  double gain = 0;
  std::string error;
  if (!gainOf(std::string_view(text, length), luaL_checkstring(L, 2), &gain, &error)) {
    lua_pushnil(L);
    lua_pushstring(L, error.c_str());
    return 2;
  }
  lua_pushnumber(L, gain);
  return 1;
}

// plexa._portoutside(className, inputName, value, mixRate): what the module makes of the value and
// "clamps" or "wraps" when it changes it, else nil.
int plexaPortOutside(lua_State* L) {
  LuaBinding* b = binding(L);
  const ClassMeta* c = checkClass(L, b, 1, "plexa._portoutside");
  const KRO_InputRow* row = noteOfInput(c->notes, luaL_checkstring(L, 2));
  double becomes = 0;
  const char* how = nullptr;
  if (row == nullptr || !portOutside(*row, luaL_checknumber(L, 3), luaL_checknumber(L, 4), &becomes, &how)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, becomes);
  lua_pushstring(L, how);
  if (row->note.outside.note == nullptr) return 2;
  lua_pushstring(L, row->note.outside.note);
  return 3;
}

// plexa._channelgroups(className): {inputs = {g, ...}, outputs = {g, ...}}, each port's channel
// group (0: none) in index order, or nil for a class without notes. Only integers in tables made
// to size: the patch helpers ask it while a patch is built, whose allocations do not vary with
// the run (no string-keyed rows, whose rehashing would follow the run's hash seed).
int plexaChannelGroups(lua_State* L) {
  LuaBinding* b = binding(L);
  const KRO_ClassNotes* n = checkClass(L, b, 1, "plexa._channelgroups")->notes;
  if (n == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 2);
  lua_createtable(L, int(n->numInputs), 0);
  for (uint32_t k = 0; n->inputs != nullptr && k < n->numInputs; ++k) {
    lua_pushinteger(L, lua_Integer(n->inputs[k].note.channelGroup));
    lua_rawseti(L, -2, lua_Integer(k + 1));
  }
  lua_setfield(L, -2, "inputs");
  lua_createtable(L, int(n->numOutputs), 0);
  for (uint32_t k = 0; n->outputs != nullptr && k < n->numOutputs; ++k) {
    lua_pushinteger(L, lua_Integer(n->outputs[k].note.channelGroup));
    lua_rawseti(L, -2, lua_Integer(k + 1));
  }
  lua_setfield(L, -2, "outputs");
  return 1;
}

// plexa._blockreads(className) -> the inputs its block compute reads once per block whatever their
// mode (an integer, bit i for input i; inputs past 63 count as read so), and whether the class
// keeps nothing from frame to frame; nil for a class without notes. No table: asked before every
// block-mode render, whose allocations must not vary with its length.
int plexaBlockReads(lua_State* L) {
  LuaBinding* b = binding(L);
  const KRO_ClassNotes* n = checkClass(L, b, 1, "plexa._blockreads")->notes;
  if (n == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushinteger(L, static_cast<lua_Integer>(n->readOncePerBlock));
  lua_pushboolean(L, (n->flags & KRO_NOTES_MEMORYLESS) != 0);
  return 2;
}

}  // namespace

void installNotes(lua_State* L, LuaBinding* b) {
  static const luaL_Reg kFunctions[] = {
      {"_classnotes", plexaClassNotes}, {"_portunit", plexaPortUnit}, {"_channelgroups", plexaChannelGroups},
      {"_portvalue", plexaPortValue},   {"_seconds", plexaSeconds},       {"_gain", plexaGain},
      {"_portoutside", plexaPortOutside}, {"_blockreads", plexaBlockReads},   {nullptr, nullptr}};
  setFunctions(L, b, kFunctions);
}

}  // namespace plexa::lua
