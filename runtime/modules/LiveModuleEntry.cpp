// The entry point of libplexa_live.so: its table for the host (see LiveModule.h).
#include "live/LiveOutput.h"
#include "lua/LuaSupport.h"
#include "modules/LiveModule.h"

namespace {

constexpr plexa::modules::LiveModule kLive = {
    &plexa::lua::installLive,
    &plexa::live::LiveOutput::listDevices,
    &plexa::live::LiveOutput::requestStop,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* plexa_live_module() { return &kLive; }
