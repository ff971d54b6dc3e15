// The live sink that `plexa play` renders into: the same write/close shape as a file sink, but
// the frames go to the sound card through LiveOutput. plexa.render's loop on the script side is
// the render thread; the device's callback never reaches Lua.
#include <chrono>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "Limits.h"
#include "ReferenceHost.h"
#include "builtins/HostScalarArray.h"
#include "live/LiveOutput.h"
#include "live/MidiFile.h"
#include "live/MidiInput.h"
#include "lua/LuaBinding.h"
#include "lua/LuaSupport.h"
#include "lua/ScriptInterrupt.h"

namespace plexa::lua {

namespace {

constexpr char kLiveMeta[] = "plexa.livesink";
// What write raises when Ctrl-C asked for a stop: `plexa play` takes it for a clean end.
constexpr char kStopped[] = "plexa: stopped";
static_assert(std::string_view(kStopped) == ScriptInterrupt::kStopped, "a stop reads the same from both");
// Seconds a play with --seconds may take beyond them before its Lua is stopped.
constexpr double kDeadlineGrace = 2;

// The userdata block behind a live sink. It owns output, which is null from the box's creation
// until liveOpen has allocated the LiveOutput, and again after liveGc.
struct LiveBox {
  static constexpr uint64_t kKind = 0x6576696c2e617870;  // "pxa.live"
  uint64_t kind;
  live::LiveOutput* output;
};

// Recognises a sink by its contents, without consulting the metatable. lua_touserdata also returns
// a pointer for light userdata, so the type is checked too, and the size is compared before kind
// is read so that a smaller block is never read past its end.
LiveBox* testLiveBox(lua_State* L, int idx) {
  auto* box = static_cast<LiveBox*>(lua_touserdata(L, idx));
  if (box == nullptr || lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(LiveBox) ||
      box->kind != LiveBox::kKind)
    return nullptr;
  return box;
}

live::LiveOutput* checkOutput(lua_State* L) {
  LiveBox* box = testLiveBox(L, 1);
  if (box == nullptr) raiseGot(L, 1, "plexa.play: expected a live sink");
  if (box->output == nullptr) raise(L, "plexa.play: the live sink has been closed");
  return box->output;
}

// Reads an optional whole number from the settings table at index 1. An absent field gives the
// fallback, while a value that is present must convert to an integer within lo to hi: for buffer,
// 256.0 passes as 256, but 256.5 and 8 both raise.
lua_Integer field(lua_State* L, const char* name, lua_Integer fallback, lua_Integer lo, lua_Integer hi) {
  lua_getfield(L, 1, name);
  lua_Integer v = fallback;
  if (!lua_isnil(L, -1)) {
    int isInt = 0;
    v = lua_tointegerx(L, -1, &isInt);
    if (!isInt || v < lo || v > hi) raise(L, "plexa.play: %s must be a whole number from %I to %I", name, lo, hi);
  }
  lua_pop(L, 1);
  return v;
}

// plexa._livesink{device = NAME, buffer = FRAMES, rate = HZ, latency = BUFFERS}
int liveOpen(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  live::LiveOutput::Settings settings;
  lua_getfield(L, 1, "device");
  if (lua_isstring(L, -1)) settings.device = lua_tostring(L, -1);
  lua_pop(L, 1);
  using runtime::kDeviceBuffer, runtime::kDeviceRate, runtime::kPlayLatency;
  settings.buffer = unsigned(field(L, "buffer", 256, kDeviceBuffer.lo, kDeviceBuffer.hi));
  settings.rate = unsigned(field(L, "rate", 48000, kDeviceRate.lo, kDeviceRate.hi));
  settings.latency = unsigned(field(L, "latency", 4, kPlayLatency.lo, kPlayLatency.hi));
  auto* box = static_cast<LiveBox*>(lua_newuserdatauv(L, sizeof(LiveBox), 0));
  box->kind = LiveBox::kKind;
  box->output = nullptr;
  luaL_setmetatable(L, kLiveMeta);
  box->output = new (std::nothrow) live::LiveOutput();
  if (box->output == nullptr) raise(L, "plexa.play: no memory for the audio output");
  bool ok = true;
  {
    std::string error;
    ok = box->output->open(settings, &error);
    if (!ok) lua_pushstring(L, error.c_str());
  }
  if (!ok) raise(L, "%s", lua_tostring(L, -1));
  lua_getfield(L, 1, "seconds");
  if (lua_isnumber(L, -1)) {
    // The play ends after its --seconds and what the ring holds then, give or take a start that
    // came late: past that, its Lua is stopped wherever it is (an event that never returns).
    const live::LiveOutput& out = *box->output;
    const double seconds = double(lua_tonumber(L, -1)) + kDeadlineGrace +
                           double(out.buffer()) * double(settings.latency + 1) / double(settings.rate);
    binding(L)->interrupt().setDeadline(
        ScriptInterrupt::Clock::now() + std::chrono::duration_cast<ScriptInterrupt::Clock::duration>(
                                            std::chrono::duration<double>(seconds)),
        "the play's --seconds are over, but its Lua still runs: stopped it");
  }
  lua_pop(L, 1);
  return 1;
}

// plexa._devicerate(device) -> the rate in Hz of the output a play on that device (nil: the
// default) would take, its name and its interface; or nil when there is none. Asked once per
// device in a process: under --watch every rebuilt version asks again while the device is open,
// on the render thread, and must get the same answer without probing every interface anew.
int deviceRate(lua_State* L) {
  const std::string device = luaL_optstring(L, 1, "");
  static std::mutex lock;
  static std::map<std::string, live::LiveOutput::DeviceRate> known;
  live::LiveOutput::DeviceRate found;
  bool ok = false;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto it = known.find(device);
    if (it != known.end()) {
      found = it->second;
      ok = true;
    } else if (live::LiveOutput::deviceRate(device, &found)) {
      known.emplace(device, found);
      ok = true;
    }
  }
  if (!ok) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushinteger(L, lua_Integer(found.rate));
  lua_pushstring(L, found.name.c_str());
  lua_pushstring(L, found.api.c_str());
  return 3;
}

// sink:write(fa, frames)
int liveWrite(lua_State* L) {
  live::LiveOutput* output = checkOutput(L);
  KRO_Object* o = plexa::lua::checkLive(L, binding(L), 2, "plexa.play");
  const lua_Integer frames = luaL_checkinteger(L, 3);
  // The class has to be confirmed before the cast below, since checkLive accepts a live object of
  // whatever class.
  if (!binding(L)->host().isA(o, KRO_CLASS_FLOATARRAY)) raise(L, "plexa.play: the chunk is not a float array");
  auto* fa = static_cast<KRO_FloatArray*>(o);
  // The array holds interleaved stereo, so 512 elements carry at most 256 frames. Negative counts
  // are refused first, and doubling the largest lua_Integer still fits in 64 unsigned bits, so a
  // huge count cannot wrap round and pass.
  if (frames < 0 || uint64_t(frames) * 2 > fa->numElements) raise(L, "plexa.play: the chunk does not hold %I frames", frames);
  if (!output->write(fa->elements, size_t(frames))) {
    // Raised as the bare kStopped text, the same string that installLive publishes as _stopped, so
    // a script can recognise a stop by comparing the two.
    lua_pushstring(L, kStopped);
    return lua_error(L);
  }
  return 0;
}

// sink:mark(frame): a file sink's picture marks where events ran; a device shows none.
int liveMark(lua_State* L) {
  // Called only for its check: a wrong first argument raises here just as it does in write.
  checkOutput(L);
  return 0;
}

// sink:close() -> {frames, underruns, load = {mean, peak}, device, api, buffer}: plays out what
// is queued, then releases the device.
int liveClose(lua_State* L) {
  live::LiveOutput* output = checkOutput(L);
  // The figures below are read after finish has returned, so they describe the play including its
  // queued end.
  output->finish();
  lua_newtable(L);
  lua_pushinteger(L, lua_Integer(output->framesWritten()));
  lua_setfield(L, -2, "frames");
  lua_pushinteger(L, lua_Integer(output->underruns()));
  lua_setfield(L, -2, "underruns");
  // The load goes out as two flat fields, loadmean and loadpeak.
  lua_pushnumber(L, output->load().mean);
  lua_setfield(L, -2, "loadmean");
  lua_pushnumber(L, output->load().peak);
  lua_setfield(L, -2, "loadpeak");
  lua_pushstring(L, output->deviceName().c_str());
  lua_setfield(L, -2, "device");
  lua_pushstring(L, output->apiName().c_str());
  lua_setfield(L, -2, "api");
  lua_pushinteger(L, lua_Integer(output->buffer()));
  lua_setfield(L, -2, "buffer");
  lua_pushboolean(L, live::LiveOutput::stopRequested() ? 1 : 0);
  lua_setfield(L, -2, "stopped");
  lua_pushstring(L, output->summary().c_str());
  lua_setfield(L, -2, "summary");
  // What plexa.render's checks read of any sink: a device clips nothing we could count.
  lua_pushinteger(L, 0);
  lua_setfield(L, -2, "clipped");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "silent");
  return 1;
}

// plexa._midifile(path) -> the file's messages, held here at sizeof(MidiMessage) each rather than
// as a Lua table each: #file is their number, file:get(k) the k-th (from 1) as seconds, kind,
// channel, a, b. They are in time order.
constexpr char kMidiFileMeta[] = "plexa.midifile";

struct MidiFileBox {
  static constexpr uint64_t kKind = 0x656c69666d617870;  // "pxamfile"
  uint64_t kind;
  std::vector<live::MidiMessage>* messages;
};

MidiFileBox* checkMidiFileBox(lua_State* L) {
  auto* box = static_cast<MidiFileBox*>(lua_touserdata(L, 1));
  if (box == nullptr || lua_type(L, 1) != LUA_TUSERDATA || lua_rawlen(L, 1) != sizeof(MidiFileBox) ||
      box->kind != MidiFileBox::kKind || box->messages == nullptr)
    raiseGot(L, 1, "plexa._midifile: expected a MIDI file read by plexa._midifile");
  return box;
}

int midiFile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  auto* box = static_cast<MidiFileBox*>(lua_newuserdatauv(L, sizeof(MidiFileBox), 0));
  box->kind = MidiFileBox::kKind;
  box->messages = nullptr;
  luaL_setmetatable(L, kMidiFileMeta);
  box->messages = new (std::nothrow) std::vector<live::MidiMessage>();
  if (box->messages == nullptr) raise(L, "--midi: no memory for the MIDI file");
  bool ok = true;
  {
    std::string error;
    try {
      ok = live::readMidiFile(path, box->messages, &error);
    } catch (const std::bad_alloc&) {
      ok = false;
      error = std::string(path) + ": no memory for the MIDI file's messages";
    }
    if (!ok) lua_pushstring(L, error.c_str());
  }
  if (!ok) raise(L, "--midi: %s", lua_tostring(L, -1));
  return 1;
}

int midiFileLength(lua_State* L) {
  lua_pushinteger(L, lua_Integer(checkMidiFileBox(L)->messages->size()));
  return 1;
}

int midiFileGet(lua_State* L) {
  const std::vector<live::MidiMessage>& messages = *checkMidiFileBox(L)->messages;
  const lua_Integer k = luaL_checkinteger(L, 2);
  if (k < 1 || lua_Unsigned(k) > messages.size()) raise(L, "plexa._midifile: no message %I", k);
  static const char* const kKinds[] = {"note", "noteoff", "cc", "pitchbend"};
  const live::MidiMessage& m = messages[size_t(k - 1)];
  lua_pushnumber(L, m.seconds);
  lua_pushstring(L, kKinds[int(m.kind)]);
  lua_pushinteger(L, m.channel);
  lua_pushinteger(L, m.a);
  lua_pushinteger(L, m.b);
  return 5;
}

int midiFileGc(lua_State* L) {
  auto* box = static_cast<MidiFileBox*>(lua_touserdata(L, 1));
  if (box == nullptr || box->kind != MidiFileBox::kKind) return 0;
  delete box->messages;
  box->messages = nullptr;
  return 0;
}

constexpr char kMidiInMeta[] = "plexa.midiin";

// The userdata block behind a MIDI input, built like LiveBox: it owns input, and kind tells it
// apart from other userdata.
struct MidiInBox {
  static constexpr uint64_t kKind = 0x6e6964692e617870;  // "pxa.midin"
  uint64_t kind;
  live::MidiInput* input;
};

// The same test as testLiveBox, with the size again checked before kind is read.
MidiInBox* testMidiInBox(lua_State* L, int idx) {
  auto* box = static_cast<MidiInBox*>(lua_touserdata(L, idx));
  if (box == nullptr || lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) != sizeof(MidiInBox) ||
      box->kind != MidiInBox::kKind)
    return nullptr;
  return box;
}

// plexa._midiin(name) -> an open MIDI input and its port's name, or nil and why not
int midiInOpen(lua_State* L) {
  const char* name = luaL_optstring(L, 1, "");
  // As in liveOpen, the box is complete with a null input before the allocation, so midiInGc can
  // clean up after an error at a later step.
  auto* box = static_cast<MidiInBox*>(lua_newuserdatauv(L, sizeof(MidiInBox), 0));
  box->kind = MidiInBox::kKind;
  box->input = nullptr;
  luaL_setmetatable(L, kMidiInMeta);
  box->input = new (std::nothrow) live::MidiInput();
  if (box->input == nullptr) raise(L, "plexa.play: no memory for the MIDI input");
  bool ok = true;
  {
    std::string error;
    ok = box->input->open(name, &error);
    // Either way one string ends up above the box: the port's name on success, the reason on
    // failure.
    lua_pushstring(L, ok ? box->input->portName().c_str() : error.c_str());
  }
  if (!ok) {
    // The nil is slipped in beneath the error text, so the two topmost values are nil and the
    // reason. The box remains below them, is not returned, and its input is deleted when the box
    // is collected.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }
  return 2;
}

// input:poll(): runs plexa._midievent for every message waiting, in arrival order.
int midiInPoll(lua_State* L) {
  MidiInBox* box = testMidiInBox(L, 1);
  if (box == nullptr || box->input == nullptr) raiseGot(L, 1, "plexa.play: expected an open MIDI input");
  live::MidiInput::Message m;
  while (box->input->take(&m)) {
    // A channel message's status byte holds the kind in its upper four bits and the channel in its
    // lower four: 0x93 splits into kind 0x90 and channel 4, counted from 1.
    const int kind = m.status & 0xf0;
    const int channel = (m.status & 0x0f) + 1;
    const char* name = nullptr;
    int a = m.a, b = m.b;
    // By MIDI convention a note-on with velocity 0 means a release, so it falls through to the
    // next case and is reported as noteoff.
    if (kind == 0x90 && m.b > 0) name = "note";
    else if (kind == 0x80 || kind == 0x90) name = "noteoff";
    else if (kind == 0xb0) name = "cc";
    else if (kind == 0xe0) {
      name = "pitchbend";
      // The bend is a 14-bit number, with its low seven bits in a and its high seven in b. Centred
      // data of a = 0, b = 64 gives 64 * 128 - 8192 = 0, and the lowest gives -8192.
      a = (int(m.b) << 7 | m.a) - 8192;
      b = 0;
    }
    // Other kinds of status have no name here and are dropped without ending the loop.
    if (name == nullptr) continue;
    // The handler is looked up again for each message, so a script that replaces plexa._midievent
    // is heard from the next message on.
    lua_getglobal(L, "plexa");
    lua_getfield(L, -1, "_midievent");
    lua_remove(L, -2);
    lua_pushstring(L, name);
    lua_pushinteger(L, channel);
    lua_pushinteger(L, a);
    lua_pushinteger(L, b);
    // The call is unprotected: an error in the handler leaves poll at once, and the message it was
    // given has already been taken.
    lua_call(L, 4, 0);
  }
  return 0;
}

// The pointer is cleared before the delete, so a second run finds null and deletes nothing.
int midiInGc(lua_State* L) {
  MidiInBox* box = testMidiInBox(L, 1);
  if (box == nullptr) return 0;
  live::MidiInput* input = box->input;
  box->input = nullptr;
  delete input;
  return 0;
}

// Deletes the output in the same way as midiInGc, clearing the box first.
int liveGc(lua_State* L) {
  LiveBox* box = testLiveBox(L, 1);
  if (box == nullptr) return 0;
  live::LiveOutput* output = box->output;
  box->output = nullptr;
  delete output;
  return 0;
}

}  // namespace

void installLive(lua_State* L, LuaBinding* binding) {
  luaL_newmetatable(L, kLiveMeta);
  static const luaL_Reg kMethods[] = {{"write", liveWrite}, {"close", liveClose}, {"mark", liveMark}, {nullptr, nullptr}};
  lua_newtable(L);
  lua_pushlightuserdata(L, binding);
  luaL_setfuncs(L, kMethods, 1);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, liveGc);
  lua_setfield(L, -2, "__gc");
  lua_pushliteral(L, "plexa live sink");
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  luaL_newmetatable(L, kMidiInMeta);
  static const luaL_Reg kMidiMethods[] = {{"poll", midiInPoll}, {nullptr, nullptr}};
  lua_newtable(L);
  lua_pushlightuserdata(L, binding);
  luaL_setfuncs(L, kMidiMethods, 1);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, midiInGc);
  lua_setfield(L, -2, "__gc");
  lua_pushliteral(L, "plexa MIDI input");
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  luaL_newmetatable(L, kMidiFileMeta);
  static const luaL_Reg kMidiFileMethods[] = {{"get", midiFileGet}, {nullptr, nullptr}};
  lua_newtable(L);
  luaL_setfuncs(L, kMidiFileMethods, 0);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, midiFileLength);
  lua_setfield(L, -2, "__len");
  lua_pushcfunction(L, midiFileGc);
  lua_setfield(L, -2, "__gc");
  lua_pushliteral(L, "plexa MIDI file");
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  static const luaL_Reg kFunctions[] = {{"_midiin", midiInOpen}, {"_livesink", liveOpen}, {"_midifile", midiFile},
                                          {"_devicerate", deviceRate}, {nullptr, nullptr}};
  lua_pushlightuserdata(L, binding);
  luaL_setfuncs(L, kFunctions, 1);
  lua_pushstring(L, kStopped);
  lua_setfield(L, -2, "_stopped");
}

}  // namespace plexa::lua
