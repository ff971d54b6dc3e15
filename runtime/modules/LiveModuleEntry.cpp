// The entry point of libplexa_live.so: its table for the host (see LiveModule.h).
#include "live/LiveOutput.h"
#include "lua/LuaLiveReload.h"
#include "lua/LuaSupport.h"
#include "modules/LiveModule.h"

namespace {

// The reload object lives for this one call, so whatever it owns is gone by the time the status
// reaches the host.
plexa::lua::LuaBinding::Status playWatched(plexa::runtime::ReferenceHost& host,
                                           const plexa::lua::LuaBinding::Options& options,
                                           std::function<void()> reportObjects,
                                           const plexa::lua::LuaLivePatch::Script& script,
                                           const plexa::lua::PlayRequest& request, std::string* error) {
  plexa::lua::LuaLiveReload reload(host, options, std::move(reportObjects));
  return reload.play(script, request, error);
}

// Positional initialisers: their order has to follow the fields of LiveModule. Static storage
// keeps the returned address valid while the library stays loaded.
constexpr plexa::modules::LiveModule kLive = {
    &plexa::lua::installLive,
    &plexa::live::LiveOutput::listDevices,
    &plexa::live::LiveOutput::requestStop,
    &playWatched,
};

}  // namespace

// C linkage keeps the symbol equal to LiveModule::kEntry. The result is untyped, so host and
// library must agree on the struct's layout.
extern "C" __attribute__((visibility("default"))) const void* plexa_live_module() { return &kLive; }
