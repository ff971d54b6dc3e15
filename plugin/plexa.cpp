// The plugin's two entry points and the one ordered list of its script classes (byte-wise
// ascending by name, the order the host registers them in).
#include "effects/SyModuleDRCCompressor.h"
#include "effects/SyModuleDlyModulate.h"
#include "effects/SyModuleDlySimple.h"
#include "effects/SyModuleRevFreeverb.h"
#include "filters/SyModuleEQ3.h"
#include "filters/SyModuleFlt303.h"
#include "filters/SyModuleFltBiquadRBJ.h"
#include "filters/SyModuleFltMoog1.h"
#include "filters/SyModuleFltPhaser6St.h"
#include "graph/SyConnection.h"
#include "graph/SyInput.h"
#include "graph/SyModule.h"
#include "graph/SyModuleIO.h"
#include "graph/SyOutput.h"
#include "graph/SyPort.h"
#include "filters/SyModuleWSHardBounce.h"
#include "filters/SyModuleWSHardClip.h"
#include "filters/SyModuleWSRingModulator.h"
#include "filters/SyModuleWSSin.h"
#include "filters/SyModuleWSSmoothStep.h"
#include "filters/SyModuleWSTanh.h"
#include "filters/SyModuleWSTanhAsym.h"
#include "script/Registry.h"
#include "output/SyModuleOutFloatArray.h"
#include "sources/SyModuleExtSample.h"
#include "sources/SyModuleOsc.h"
#include "sources/SyModuleOscNoise1.h"
#include "sources/SyModuleOscPulsePure.h"
#include "sources/SyModuleOscPulsePureOversample.h"
#include "sources/SyModuleOscSHI.h"
#include "sources/SyModuleOscSawDSFBLIT.h"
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
    entry<SyModuleDRCCompressor>(kFlagModule),
    entry<SyModuleDlyModulate>(kFlagModule),
    entry<SyModuleDlySimple>(kFlagModule),
    entry<SyModuleEQ3>(kFlagModule),
    entry<SyModuleExtSample>(kFlagModule),
    entry<SyModuleFlt303>(kFlagModule),
    entry<SyModuleFltBiquadRBJ>(kFlagModule),
    entry<SyModuleFltMoog1>(kFlagModule),
    entry<SyModuleFltPhaser6St>(kFlagModule),
    entry<SyModuleIO>(kFlagModule),
    entry<SyModuleOsc>(kFlagBase),
    entry<SyModuleOscNoise1>(kFlagModule),
    entry<SyModuleOscPulsePure>(kFlagModule),
    entry<SyModuleOscPulsePureOversample>(kFlagModule),
    entry<SyModuleOscSHI>(kFlagModule),
    entry<SyModuleOscSawDSFBLIT>(kFlagModule),
    entry<SyModuleOscSawPure>(kFlagModule),
    entry<SyModuleOscSawPureOversample>(kFlagModule),
    entry<SyModuleOscSinePure>(kFlagModule),
    entry<SyModuleOscTriPure>(kFlagModule),
    entry<SyModuleOscTriPureOversample>(kFlagModule),
    entry<SyModuleOutFloatArray>(kFlagModule),
    entry<SyModuleRevFreeverb>(kFlagModule),
    entry<SyModuleWSHardBounce>(kFlagModule),
    entry<SyModuleWSHardClip>(kFlagModule),
    entry<SyModuleWSRingModulator>(kFlagModule),
    entry<SyModuleWSSin>(kFlagModule),
    entry<SyModuleWSSmoothStep>(kFlagModule),
    entry<SyModuleWSTanh>(kFlagModule),
    entry<SyModuleWSTanhAsym>(kFlagModule),
    entry<SyOutput>(kFlagBase),
    entry<SyPort>(kFlagBase),
};

}  // namespace

extern "C" KRO_API void KRO_Init(KRO_Host* host) {
  plexa::initLibrary(host, std::span<const plexa::ClassEntry>(kClasses));
}

extern "C" KRO_API void KRO_Exit(KRO_Host*) { plexa::exitLibrary(); }
