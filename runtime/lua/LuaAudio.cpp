// Audio for scripts: the sink that plexa.render (in the prelude) writes its chunks into, and
// plexa.loadsamples, which reads an audio file into a float array of stereo frames.
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ReferenceHost.h"
#include "audio/AudioFile.h"
#include "audio/RenderSink.h"
#include "audio/Resample.h"
#include "builtins/HostScalarArray.h"
#include "lua/LuaBinding.h"
#include "lua/LuaSupport.h"
#include "modules/PictureModule.h"

namespace plexa::lua {

namespace {

constexpr char kSinkMeta[] = "plexa.sink";

// The sink's userdata. A script can reach the metatable's functions (through debug) and call
// them on anything, also twice: the kind word and the size tell a sink box from any other
// userdata, and the sink pointer is cleared once the sink is finalised.
struct SinkBox {
  static constexpr uint64_t kKind = 0x6b6e69732e617870;  // "pxa.sink"
  uint64_t kind;
  audio::RenderSink* sink;
};

SinkBox* testSinkBox(lua_State* L, int idx) {
  auto* box = static_cast<SinkBox*>(lua_touserdata(L, idx));
  if (box == nullptr || lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(SinkBox) ||
      box->kind != SinkBox::kKind)
    return nullptr;
  return box;
}

// The open sink of argument 1, or an error.
audio::RenderSink* checkSink(lua_State* L) {
  SinkBox* box = testSinkBox(L, 1);
  if (box == nullptr) raiseGot(L, 1, "plexa.render: expected a render sink");
  if (box->sink == nullptr) raise(L, "plexa.render: the render sink has been closed for good");
  return box->sink;
}

// plexa._sink(target, format, sampleRate, totalFrames, mixRate [, picture, title])
int sinkOpen(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* target = luaL_checkstring(L, 1);
  const char* format = luaL_optstring(L, 2, "");
  const lua_Integer rate = luaL_checkinteger(L, 3);
  const lua_Integer total = luaL_checkinteger(L, 4);
  const double mixRate = luaL_checknumber(L, 5);
  const char* picture = luaL_optstring(L, 6, nullptr);
  const char* title = luaL_optstring(L, 7, "");
  // The file's header holds the rate as a 32-bit number: a larger one would be written wrapped.
  if (rate < 1 || rate > lua_Integer(INT32_MAX))
    raise(L, "plexa.render: opts.rate must be a sample rate in Hz from 1 to %d, got %I", int(INT32_MAX), rate);
  if (total < 0) raise(L, "plexa.render: cannot render %I frames", total);
  // --plot draws with the pictures module: a render without one never loads it.
  const modules::PictureModule* pictures = picture != nullptr ? pictureModule(L) : nullptr;
  if (pictures != nullptr) pictures->checkPicturePath(L, "plexa.render", picture, false);
  auto* box = static_cast<SinkBox*>(lua_newuserdatauv(L, sizeof(SinkBox), 0));
  box->kind = SinkBox::kKind;
  box->sink = nullptr;
  luaL_setmetatable(L, kSinkMeta);
  box->sink = new (std::nothrow) audio::RenderSink();
  if (box->sink == nullptr) raise(L, "plexa.render: no memory for the render sink");
  b->adoptSink(box->sink);
  audio::RenderSink* sink = box->sink;
  bool ok = true;
  {
    std::string error;
    ok = sink->open(target, format, int(rate), b->options().audioFd, uint64_t(total), mixRate, &error);
    if (!ok) lua_pushstring(L, error.c_str());
    else if (pictures != nullptr) {
      std::unique_ptr<pictures::RenderPlot> drawing(pictures->newRenderPicture(uint64_t(total), mixRate));
      ok = drawing != nullptr;
      if (ok) sink->plotTo(std::move(drawing), picture, title);
      else lua_pushliteral(L, "no memory for the picture");
    }
  }
  if (!ok) raise(L, "plexa.render: %s", lua_tostring(L, -1));
  return 1;
}

// sink:write(fa, frames): the first `frames` stereo frames of the float array.
int sinkWrite(lua_State* L) {
  audio::RenderSink* sink = checkSink(L);
  KRO_Object* o = checkLive(L, binding(L), 2, "plexa.render");
  const lua_Integer frames = luaL_checkinteger(L, 3);
  if (!binding(L)->host().isA(o, KRO_CLASS_FLOATARRAY)) raise(L, "plexa.render: the chunk is not a float array");
  // Only now is it known to be one.
  auto* fa = static_cast<KRO_FloatArray*>(o);
  if (frames < 0 || uint64_t(frames) * 2 > fa->numElements)
    raise(L, "plexa.render: the chunk does not hold %I frames", frames);
  bool ok = true;
  {
    std::string error;
    ok = sink->write(fa->elements, size_t(frames), &error);
    if (!ok) lua_pushstring(L, error.c_str());
  }
  if (!ok) raise(L, "plexa.render: %s", lua_tostring(L, -1));
  return 0;
}

// sink:mark(frame): events ran before this frame of the render.
int sinkMark(lua_State* L) {
  audio::RenderSink* sink = checkSink(L);
  const lua_Integer frame = luaL_checkinteger(L, 2);
  if (frame >= 0) sink->markEvent(uint64_t(frame));
  return 0;
}

void pushPair(lua_State* L, double left, double right) {
  lua_createtable(L, 2, 0);
  lua_pushnumber(L, left);
  lua_rawseti(L, -2, 1);
  lua_pushnumber(L, right);
  lua_rawseti(L, -2, 2);
}

// sink:close() -> {frames = n, peak = {l, r}, rms = {l, r}, clipped = n, silent = bool, floatfile = bool}
int sinkClose(lua_State* L) {
  audio::RenderSink* sink = checkSink(L);
  bool ok = true;
  {
    std::string error;
    ok = sink->close(&error);
    if (!ok) lua_pushstring(L, error.c_str());
  }
  if (!ok) raise(L, "plexa.render: %s", lua_tostring(L, -1));
  lua_newtable(L);
  lua_pushinteger(L, lua_Integer(sink->frames()));
  lua_setfield(L, -2, "frames");
  pushPair(L, sink->stats(0).peak, sink->stats(1).peak);
  lua_setfield(L, -2, "peak");
  pushPair(L, sink->stats(0).rms, sink->stats(1).rms);
  lua_setfield(L, -2, "rms");
  lua_pushinteger(L, lua_Integer(sink->clipped()));
  lua_setfield(L, -2, "clipped");
  lua_pushboolean(L, sink->silent() ? 1 : 0);
  lua_setfield(L, -2, "silent");
  lua_pushboolean(L, sink->floatFile() ? 1 : 0);
  lua_setfield(L, -2, "floatfile");
  if (sink->picture() != nullptr) {
    pictureModule(L)->pushRenderLayout(L, sink->picture()->layout());
    lua_setfield(L, -2, "plot");
  }
  return 1;
}

// Finalises the sink once, however often it is called; a sink not closed is abandoned (an
// unfinished file is removed, never left looking complete).
int sinkGc(lua_State* L) {
  SinkBox* box = testSinkBox(L, 1);
  if (box == nullptr) return 0;
  audio::RenderSink* sink = box->sink;
  box->sink = nullptr;
  if (sink != nullptr) binding(L)->releaseSink(sink);
  delete sink;
  return 0;
}

// plexa.loadsamples(path [, rate]) -> float array of interleaved stereo frames, its sample rate,
// the file's full path; with a rate other than the file's the frames are converted to it
int loadSamples(lua_State* L) {
  LuaBinding* b = binding(L);
  const char* path = luaL_checkstring(L, 1);
  const double target = luaL_optnumber(L, 2, 0.0);  // 0: the file's own rate
  runtime::HostFloatArray* fa = nullptr;
  double rate = 0;
  int failure = 0;  // 1: the file or the conversion, 2: too long, 3: no memory
  bool warn = false;
  // No exception may cross into Lua: one from the containers ends the load as no memory.
  try {
    audio::Samples samples;
    std::string error;
    bool ok = audio::readSamples(path, &samples, &error);
    const bool convert = ok && target > 0 && target != double(samples.sampleRate);
    const bool tooLong =
        convert && audio::convertedFrames(samples.frames, samples.sampleRate, target) > (size_t(1) << 27);
    if (convert && !tooLong) {
      std::vector<float> converted;
      ok = audio::resampleStereo(samples.stereo, samples.sampleRate, target, &converted, &error);
      if (ok) {
        samples.stereo.swap(converted);
        samples.frames = samples.stereo.size() / 2;
      } else {
        error = std::string(path) + ": " + error;
      }
    }
    if (!ok) {
      lua_pushstring(L, error.c_str());
      failure = 1;
    } else if (tooLong || samples.stereo.size() > (size_t(1) << 28)) {
      failure = 2;
    } else {
      fa = static_cast<runtime::HostFloatArray*>(b->host().hostNewObject(KRO_CLASS_FLOATARRAY));
      if (fa == nullptr || fa->kroArrayAlloc(uint32_t(samples.stereo.size()), 0, 0, 0) == 0) {
        failure = 3;
      } else {
        fa->numElements = uint32_t(samples.stereo.size());
        for (size_t k = 0; k < samples.stereo.size(); ++k) fa->elements[k] = samples.stereo[k];
        rate = convert ? target : samples.sampleRate;
      }
      if (fa != nullptr) b->objects().adopt(fa);
      if (failure == 0 && !samples.warning.empty()) {
        lua_pushstring(L, ("plexa.loadsamples: " + samples.warning).c_str());
        warn = true;
      }
    }
  } catch (const std::exception&) {
    failure = 3;
  }
  if (failure == 1) raise(L, "plexa.loadsamples: %s", lua_tostring(L, -1));
  if (failure == 2) raise(L, "plexa.loadsamples: %s is too long to hold in one float array", path);
  if (failure == 3) raise(L, "plexa.loadsamples: no memory for the samples of %s", path);
  if (warn) {
    // Told the way every warning is: once, on standard error.
    lua_getglobal(L, "plexa");
    lua_getfield(L, -1, "_warn");
    lua_remove(L, -2);
    if (lua_isfunction(L, -1)) {
      lua_insert(L, -2);
      lua_call(L, 1, 0);
    } else {
      lua_pop(L, 2);
    }
  }
  pushHandle(L, binding(L), fa);
  if (rate == std::floor(rate)) lua_pushinteger(L, lua_Integer(rate));
  else lua_pushnumber(L, rate);
  // The file's full path, so that a saved patch finds it from anywhere.
  char* full = realpath(path, nullptr);
  lua_pushstring(L, full != nullptr ? full : path);
  std::free(full);
  return 3;
}

// plexa._fullpath(path) -> the absolute path of an existing file or folder, links resolved; nil
// when it cannot be found.
int fullPath(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  char* full = realpath(path, nullptr);
  if (full == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushstring(L, full);
  std::free(full);
  return 1;
}

}  // namespace

void installAudio(lua_State* L, LuaBinding* binding) {
  luaL_newmetatable(L, kSinkMeta);
  static const luaL_Reg kSinkMethods[] = {
      {"write", sinkWrite}, {"close", sinkClose}, {"mark", sinkMark}, {nullptr, nullptr}};
  lua_newtable(L);
  lua_pushlightuserdata(L, binding);
  luaL_setfuncs(L, kSinkMethods, 1);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, binding);
  lua_pushcclosure(L, sinkGc, 1);
  lua_setfield(L, -2, "__gc");
  lua_pushliteral(L, "plexa render sink");
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  static const luaL_Reg kFunctions[] = {{"_sink", sinkOpen}, {"loadsamples", loadSamples},
                                        {"_fullpath", fullPath}, {nullptr, nullptr}};
  lua_pushlightuserdata(L, binding);
  luaL_setfuncs(L, kFunctions, 1);
}

}  // namespace plexa::lua
