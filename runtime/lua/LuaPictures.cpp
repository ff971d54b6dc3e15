// The drawing primitives behind the prelude's pictures. They are generic: a chart of curves, a
// graph layout from DOT text, a spectrum of a float array. What to measure and how to label it
// for a particular class is the prelude's business.
#include <string>

#include "lua/LuaSupport.h"
#include "pictures/GraphDrawing.h"
#include "pictures/PictureFile.h"

namespace plexa::lua {

namespace {

void setInteger(lua_State* L, const char* key, lua_Integer v) {
  lua_pushinteger(L, v);
  lua_setfield(L, -2, key);
}

void setNumber(lua_State* L, const char* key, double v) {
  lua_pushnumber(L, v);
  lua_setfield(L, -2, key);
}

void pushRect(lua_State* L, const pictures::RenderPicture::Rect& r) {
  lua_createtable(L, 0, 8);
  setInteger(L, "x", r.x);
  setInteger(L, "y", r.y);
  setInteger(L, "w", r.w);
  setInteger(L, "h", r.h);
}

// plexa._drawgraph(dot, path): the DOT text laid out and drawn into path (.svg, .png), or written
// as it is (.dot).
int drawGraph(lua_State* L) {
  const char* dot = luaL_checkstring(L, 1);
  const char* path = luaL_checkstring(L, 2);
  bool ok = true;
  {
    std::string error;
    ok = pictures::drawGraph(dot, path, &error);
    if (!ok) lua_pushstring(L, error.c_str());
  }
  if (!ok) raise(L, "plexa.graph: %s", lua_tostring(L, -1));
  return 0;
}

}  // namespace

void checkPicturePath(lua_State* L, const char* context, const char* path, bool allowDot) {
  bool ok = true;
  {
    std::string error;
    ok = pictures::PictureFile::check(path, allowDot, &error);
    if (!ok) lua_pushstring(L, error.c_str());
  }
  if (!ok) raise(L, "%s: %s", context, lua_tostring(L, -1));
}

void pushRenderLayout(lua_State* L, const pictures::RenderPicture::Layout& l) {
  lua_createtable(L, 0, 8);
  setInteger(L, "width", l.width);
  setInteger(L, "height", l.height);
  setInteger(L, "frames", lua_Integer(l.frames));
  setNumber(L, "seconds", l.seconds);
  lua_createtable(L, pictures::RenderPicture::kChannels, 0);
  for (int ch = 0; ch < pictures::RenderPicture::kChannels; ++ch) {
    pushRect(L, l.wave[ch]);
    setNumber(L, "top", l.top[ch]);
    setNumber(L, "bottom", l.bottom[ch]);
    lua_rawseti(L, -2, ch + 1);
  }
  lua_setfield(L, -2, "wave");
  pushRect(L, l.spectrogram);
  setNumber(L, "minhz", l.minHz);
  setNumber(L, "maxhz", l.maxHz);
  setNumber(L, "loudestdb", l.loudestDb);
  setNumber(L, "quietestdb", l.quietestDb);
  lua_setfield(L, -2, "spectrogram");
}

void installPictures(lua_State* L, LuaBinding* b) {
  static const luaL_Reg kFunctions[] = {{"_drawgraph", drawGraph}, {nullptr, nullptr}};
  setFunctions(L, b, kFunctions);
}

}  // namespace plexa::lua
