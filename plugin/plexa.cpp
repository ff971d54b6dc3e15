// The plugin's two entry points and the one ordered list of its script classes (byte-wise
// ascending by name, the order the host registers them in).
#include "effects/SyModuleDlyModulate.h"
#include "effects/SyModuleDlySimple.h"
#include "graph/SyConnection.h"
#include "graph/SyInput.h"
#include "graph/SyModule.h"
#include "graph/SyOutput.h"
#include "graph/SyPort.h"
#include "host/Registry.h"
#include "output/SyModuleOutFloatArray.h"
#include "sources/SyModuleOsc.h"
#include "sources/SyModuleOscPulsePure.h"
#include "sources/SyModuleOscPulsePureOversample.h"
#include "sources/SyModuleOscSawPure.h"
#include "sources/SyModuleOscSawPureOversample.h"
#include "sources/SyModuleOscSinePure.h"
#include "sources/SyModuleOscTriPure.h"
#include "sources/SyModuleOscTriPureOversample.h"

namespace {

using plexa::entry;
using plexa::kFlagBase;
using plexa::kFlagModule;

const plexa::ClassEntry kClasses[] = {
    entry<SyConnection>(kFlagBase),
    entry<SyInput>(kFlagBase),
    entry<SyModule>(kFlagBase),
    entry<SyModuleDlyModulate>(kFlagModule),
    entry<SyModuleDlySimple>(kFlagModule),
    entry<SyModuleOsc>(kFlagBase),
    entry<SyModuleOscPulsePure>(kFlagModule),
    entry<SyModuleOscPulsePureOversample>(kFlagModule),
    entry<SyModuleOscSawPure>(kFlagModule),
    entry<SyModuleOscSawPureOversample>(kFlagModule),
    entry<SyModuleOscSinePure>(kFlagModule),
    entry<SyModuleOscTriPure>(kFlagModule),
    entry<SyModuleOscTriPureOversample>(kFlagModule),
    entry<SyModuleOutFloatArray>(kFlagModule),
    entry<SyOutput>(kFlagBase),
    entry<SyPort>(kFlagBase),
};

}  // namespace

extern "C" KRO_API void KRO_Init(KRO_Host* host) {
  plexa::initLibrary(host, std::span<const plexa::ClassEntry>(kClasses));
}

extern "C" KRO_API void KRO_Exit(KRO_Host*) { plexa::exitLibrary(); }
