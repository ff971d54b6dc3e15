// The drawing primitives behind the prelude's pictures. They are generic: a chart of curves, a
// graph layout from DOT text, a spectrum of a float array. What to measure and how to label it
// for a particular class is the prelude's business.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lua/LuaSupport.h"
#include "pictures/Chart.h"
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

void pushRect(lua_State* L, const pictures::RenderPlot::Rect& r) {
  lua_createtable(L, 0, 8);
  setInteger(L, "x", r.x);
  setInteger(L, "y", r.y);
  setInteger(L, "w", r.w);
  setInteger(L, "h", r.h);
}

// Reading the chart's description. None of these raise: a C++ chart is alive while they run.
std::string stringField(lua_State* L, int idx, const char* key) {
  lua_getfield(L, idx, key);
  std::string v = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return v;
}

double numberField(lua_State* L, int idx, const char* key, double otherwise) {
  lua_getfield(L, idx, key);
  const double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : otherwise;
  lua_pop(L, 1);
  return v;
}

bool boolField(lua_State* L, int idx, const char* key) {
  lua_getfield(L, idx, key);
  const bool v = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return v;
}

std::vector<double> numbersField(lua_State* L, int idx, const char* key) {
  std::vector<double> v;
  lua_getfield(L, idx, key);
  if (lua_type(L, -1) == LUA_TTABLE) {
    const lua_Unsigned n = lua_rawlen(L, -1);
    v.reserve(size_t(n));
    for (lua_Unsigned k = 1; k <= n; ++k) {
      lua_rawgeti(L, -1, lua_Integer(k));
      v.push_back(lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : NAN);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return v;
}

// Calls each(k) with the k-th element of the list field pushed on the stack.
template <typename F>
void eachOf(lua_State* L, int idx, const char* key, F each) {
  lua_getfield(L, idx, key);
  if (lua_type(L, -1) == LUA_TTABLE) {
    const lua_Unsigned n = lua_rawlen(L, -1);
    for (lua_Unsigned k = 1; k <= n; ++k) {
      if (lua_rawgeti(L, -1, lua_Integer(k)) == LUA_TTABLE) each();
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

// plexa._chart{file, title, notes, width, height, panels = {{xlabel, ylabel, xmin, xmax, xlog,
// ymin, ymax, ystep, series = {{x = {...}, y = {...}, colour, dashed, name}}}}} -> the panels'
// places: {{x, y, w, h}, ...}
int chart(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  bool ok = true;
  {
    pictures::Chart c;
    const std::string file = stringField(L, 1, "file");
    c.title = stringField(L, 1, "title");
    c.notes = stringField(L, 1, "notes");
    c.width = int(std::clamp(numberField(L, 1, "width", 1000), 200.0, 8000.0));
    c.height = int(std::clamp(numberField(L, 1, "height", 640), 150.0, 8000.0));
    eachOf(L, 1, "panels", [&] {
      pictures::ChartPanel p;
      p.xLabel = stringField(L, -1, "xlabel");
      p.yLabel = stringField(L, -1, "ylabel");
      p.xMin = numberField(L, -1, "xmin", 0);
      p.xMax = numberField(L, -1, "xmax", 1);
      p.yMin = numberField(L, -1, "ymin", 0);
      p.yMax = numberField(L, -1, "ymax", 1);
      p.yStep = numberField(L, -1, "ystep", 0);
      p.xLog = boolField(L, -1, "xlog");
      eachOf(L, -1, "series", [&] {
        pictures::ChartSeries s;
        s.x = numbersField(L, -1, "x");
        s.y = numbersField(L, -1, "y");
        s.colour = int(numberField(L, -1, "colour", 0));
        s.dashed = boolField(L, -1, "dashed");
        s.name = stringField(L, -1, "name");
        p.series.push_back(std::move(s));
      });
      const bool sane = std::isfinite(p.xMin) && std::isfinite(p.xMax) && p.xMax > p.xMin && (!p.xLog || p.xMin > 0) &&
                        std::isfinite(p.yMin) && std::isfinite(p.yMax) && p.yMax > p.yMin;
      if (!sane) p.xMin = p.xMax = 0;  // refused below
      c.panels.push_back(std::move(p));
    });
    std::string error;
    for (const pictures::ChartPanel& p : c.panels)
      if (!(p.xMax > p.xMin)) error = "a panel's axes must run from a smaller to a larger value";
    if (error.empty()) ok = pictures::drawChart(c, file, &error);
    ok = ok && error.empty();
    if (!ok) {
      lua_pushstring(L, error.c_str());
    } else {
      lua_createtable(L, int(c.panels.size()), 0);
      for (size_t k = 0; k < c.panels.size(); ++k) {
        lua_createtable(L, 0, 4);
        setInteger(L, "x", c.panels[k].x);
        setInteger(L, "y", c.panels[k].y);
        setInteger(L, "w", c.panels[k].w);
        setInteger(L, "h", c.panels[k].h);
        lua_rawseti(L, -2, lua_Integer(k + 1));
      }
    }
  }
  if (!ok) raise(L, "plexa.plot: %s", lua_tostring(L, -1));
  return 1;
}

// plexa._response(samples, rate, frequencies) -> magnitudes, phases (radians): the spectrum of
// the samples (an impulse response, frame 0 first) at each frequency in Hz, summed directly.
int response(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const double rate = luaL_checknumber(L, 2);
  luaL_checktype(L, 3, LUA_TTABLE);
  const lua_Unsigned n = lua_rawlen(L, 1);
  const lua_Unsigned m = lua_rawlen(L, 3);
  lua_createtable(L, int(m), 0);
  lua_createtable(L, int(m), 0);
  const int mags = lua_gettop(L) - 1, phases = lua_gettop(L);
  {
    std::vector<double> h(static_cast<size_t>(n));
    for (lua_Unsigned k = 1; k <= n; ++k) {
      lua_rawgeti(L, 1, lua_Integer(k));
      h[size_t(k - 1)] = lua_tonumber(L, -1);
      lua_pop(L, 1);
    }
    for (lua_Unsigned j = 1; j <= m; ++j) {
      lua_rawgeti(L, 3, lua_Integer(j));
      const double w = -2 * M_PI * lua_tonumber(L, -1) / rate;
      lua_pop(L, 1);
      // A phasor turned one step per sample, renewed every 1024 so that its rounding stays small.
      double re = 0, im = 0;
      double pr = 1, pi = 0;
      const double cr = std::cos(w), ci = std::sin(w);
      for (size_t k = 0; k < h.size(); ++k) {
        if ((k & 1023) == 0) {
          pr = std::cos(w * double(k));
          pi = std::sin(w * double(k));
        }
        re += h[k] * pr;
        im += h[k] * pi;
        const double t = pr * cr - pi * ci;
        pi = pr * ci + pi * cr;
        pr = t;
      }
      lua_pushnumber(L, std::hypot(re, im));
      lua_rawseti(L, mags, lua_Integer(j));
      lua_pushnumber(L, std::atan2(im, re));
      lua_rawseti(L, phases, lua_Integer(j));
    }
  }
  return 2;
}

// plexa._checkpicture(path): an error unless a .png or .svg can be written there.
int checkPicture(lua_State* L) {
  checkPicturePath(L, "plexa.plot", luaL_checkstring(L, 1), false);
  return 0;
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

void pushRenderLayout(lua_State* L, const pictures::RenderPlot::Layout& l) {
  lua_createtable(L, 0, 8);
  setInteger(L, "width", l.width);
  setInteger(L, "height", l.height);
  setInteger(L, "frames", lua_Integer(l.frames));
  setNumber(L, "seconds", l.seconds);
  lua_createtable(L, pictures::RenderPlot::kChannels, 0);
  for (int ch = 0; ch < pictures::RenderPlot::kChannels; ++ch) {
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
  static const luaL_Reg kFunctions[] = {
      {"_drawgraph", drawGraph}, {"_chart", chart}, {"_response", response},
      {"_checkpicture", checkPicture}, {nullptr, nullptr}};
  setFunctions(L, b, kFunctions);
}

}  // namespace plexa::lua
