// The plugin's two entry points and the one ordered list of its script classes (byte-wise
// ascending by name, the order the host registers them in).
#include "graph/SyConnection.h"
#include "graph/SyInput.h"
#include "graph/SyModule.h"
#include "graph/SyOutput.h"
#include "graph/SyPort.h"
#include "host/Registry.h"
#include "output/SyModuleOutFloatArray.h"

namespace {

using plexa::entry;
using plexa::kFlagBase;
using plexa::kFlagModule;

const plexa::ClassEntry kClasses[] = {
    entry<SyConnection>(kFlagBase),
    entry<SyInput>(kFlagBase),
    entry<SyModule>(kFlagBase),
    entry<SyModuleOutFloatArray>(kFlagModule),
    entry<SyOutput>(kFlagBase),
    entry<SyPort>(kFlagBase),
};

}  // namespace

extern "C" KRO_API void KRO_Init(KRO_Host* host) {
  plexa::initLibrary(host, std::span<const plexa::ClassEntry>(kClasses));
}

extern "C" KRO_API void KRO_Exit(KRO_Host*) { plexa::exitLibrary(); }
