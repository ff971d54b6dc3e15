// The plugin's two entry points and the one ordered list of its script classes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "graph/SyPlainEvaluation.h"
#include "graph/SyRenderThreads.h"
#include "script/Registry.h"

// Every class of the plugin, one line each, in the order the host registers them (and so numbers
// them): first the 35 classes of the plugin's first release, byte-wise ascending by name, then
// the classes added since, each at the end in the order it was added, so that no class ever
// changes its id and a script or stored patch that names a class by its id keeps working. Both
// rules are checked below. A class needs nothing else here: its source defines its registration
// entry with PLEXA_CLASS_INFO. Every line ends in a backslash and the blank line after the last
// ends the list, so that adding a class is adding its line.
//
//     class                           flag
#define PLEXA_CLASSES(X)                            \
  X(SyConnection,                   kFlagBase)      \
  X(SyInput,                        kFlagBase)      \
  X(SyModule,                       kFlagBase)      \
  X(SyModuleDRCCompressor,          kFlagModule)    \
  X(SyModuleDlyModulate,            kFlagModule)    \
  X(SyModuleDlySimple,              kFlagModule)    \
  X(SyModuleEQ3,                    kFlagModule)    \
  X(SyModuleExtSample,              kFlagModule)    \
  X(SyModuleFlt303,                 kFlagModule)    \
  X(SyModuleFltBiquadRBJ,           kFlagModule)    \
  X(SyModuleFltMoog1,               kFlagModule)    \
  X(SyModuleFltPhaser6St,           kFlagModule)    \
  X(SyModuleIO,                     kFlagModule)    \
  X(SyModuleOsc,                    kFlagBase)      \
  X(SyModuleOscNoise1,              kFlagModule)    \
  X(SyModuleOscPulsePure,           kFlagModule)    \
  X(SyModuleOscPulsePureOversample, kFlagModule)    \
  X(SyModuleOscSHI,                 kFlagModule)    \
  X(SyModuleOscSawDSFBLIT,          kFlagModule)    \
  X(SyModuleOscSawPure,             kFlagModule)    \
  X(SyModuleOscSawPureOversample,   kFlagModule)    \
  X(SyModuleOscSinePure,            kFlagModule)    \
  X(SyModuleOscTriPure,             kFlagModule)    \
  X(SyModuleOscTriPureOversample,   kFlagModule)    \
  X(SyModuleOutFloatArray,          kFlagModule)    \
  X(SyModuleRevFreeverb,            kFlagModule)    \
  X(SyModuleWSHardBounce,           kFlagModule)    \
  X(SyModuleWSHardClip,             kFlagModule)    \
  X(SyModuleWSRingModulator,        kFlagModule)    \
  X(SyModuleWSSin,                  kFlagModule)    \
  X(SyModuleWSSmoothStep,           kFlagModule)    \
  X(SyModuleWSTanh,                 kFlagModule)    \
  X(SyModuleWSTanhAsym,             kFlagModule)    \
  X(SyOutput,                       kFlagBase)      \
  X(SyPort,                         kFlagBase)      \
  X(SyModuleEnvADSR,                kFlagModule)    \
  X(SyModuleVCA,                    kFlagModule)    \
  X(SyModuleMix4,                   kFlagModule)    \
  X(SyModulePan,                    kFlagModule)    \
  X(SyModuleSeqStep,                kFlagModule)    \
  X(SyModuleSampler,                kFlagModule)    \
  X(SyRenderThreads,                kFlagModule)    \
  X(SyPlainEvaluation,              kFlagModule)    \
  X(SyRenderState,                  kFlagModule)    \
  X(SyModuleLFO,                    kFlagModule)    \
  X(SyModuleSlew,                   kFlagModule)    \
  X(SyModuleLogic,                  kFlagModule)    \
  X(SyModuleClock,                  kFlagModule)    \

// Each class and its registration entry, declared; both are defined with the class.
#define PLEXA_DECLARE_CLASS(Class, flag) \
  class Class;                           \
  plexa::ClassEntry plexaClassEntry(plexa::ClassTag<Class>, uint32_t);
PLEXA_CLASSES(PLEXA_DECLARE_CLASS)
#undef PLEXA_DECLARE_CLASS

namespace {

#define PLEXA_CLASS_NAME(Class, flag) std::string_view(#Class),
constexpr std::string_view kClassNames[] = {PLEXA_CLASSES(PLEXA_CLASS_NAME)};
#undef PLEXA_CLASS_NAME

#define PLEXA_CLASS_LISTED(Class, flag) plexa::ListedClass{#Class, plexa::flag},
constexpr plexa::ListedClass kClassList[] = {PLEXA_CLASSES(PLEXA_CLASS_LISTED)};
#undef PLEXA_CLASS_LISTED

// The first release's classes, before any added one.
constexpr size_t kFirstClasses = plexa::kFirstReleaseClasses;
static_assert(std::size(kClassNames) >= kFirstClasses, "the first 35 classes stay in the list");

// Byte-wise, as the host compares names: std::string_view compares its chars as unsigned.
constexpr bool strictlyAscending(std::span<const std::string_view> names) {
  for (size_t k = 1; k < names.size(); ++k)
    if (!(names[k - 1] < names[k])) return false;
  return true;
}
static_assert(strictlyAscending(std::span(kClassNames).first(kFirstClasses)),
              "the first 35 classes are byte-wise ascending by name, each name once");

constexpr bool eachNameOnce(std::span<const std::string_view> names) {
  for (size_t k = 0; k < names.size(); ++k)
    for (size_t j = 0; j < k; ++j)
      if (names[j] == names[k]) return false;
  return true;
}
static_assert(eachNameOnce(kClassNames), "each class is in the list once");

}  // namespace

std::span<const plexa::ListedClass> plexa::classList() { return kClassList; }

extern "C" KRO_API void KRO_Init(KRO_Host* host) {
#define PLEXA_CLASS_ENTRY(Class, flag) plexaClassEntry(plexa::ClassTag<Class>{}, plexa::flag),
  const plexa::ClassEntry classes[] = {PLEXA_CLASSES(PLEXA_CLASS_ENTRY)};
#undef PLEXA_CLASS_ENTRY
  SyPlainEvaluation::readEnvironment(host);
  plexa::initLibrary(host, std::span<const plexa::ClassEntry>(classes));
}

extern "C" KRO_API const KRO_ClassNotes* KRO_GetClassNotes(const char* className) {
  return plexa::findNotes(className);
}

extern "C" KRO_API void KRO_Exit(KRO_Host*) {
  // The render threads first: none may outlive the library's classes.
  SyRenderThreads::shutdown();
  plexa::exitLibrary();
}
