// A plugin for the command's tests: the plexa plugin's graph classes plus two small sources of
// the tests' own, since a patch needs something to wire from. Loaded with --plugin exactly as
// libplexa.so is, it also shows that a class the binding has never heard of appears in Lua with
// no binding code.
//
// CliTestCounter: output "out" = n x its input "step" on the n-th evaluation since reset (1, 2, …),
// so every rendered sample tells which frame it is.
// CliTestSource: one input "value", one mono output "out" = value x level + offset; it also
// republishes SyModule's name "getUiLayoutStyle" (answering 77), so that CliTestDeep, derived
// from it and publishing nothing, shows which ancestor a name is looked up in first.
#include "graph/SyConnection.h"
#include "graph/SyInput.h"
#include "graph/SyModule.h"
#include "graph/SyOutput.h"
#include "graph/SyPort.h"
#include "script/Registry.h"
#include "output/SyModuleOutFloatArray.h"

namespace {

// name      mode            min       max      reset
constexpr PortSpec kInputs[] = {
    {"value", SYPORT_MODE_SE, -1000.0f, 1000.0f, 0.0f},
};
constexpr OutputSpec kOutputs[] = {
    {"out", SYPORT_MODE_SE},
};

}  // namespace

class CliTestSource : public plexa::ScriptClass<CliTestSource, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<CliTestSource>);

  void init() override {
    SyModule::init();
    declareInputs(kInputs, kSyReadsAsPrepared);
    declareOutputs(kOutputs);
  }
  void doCalc(uint32_t) override {
    SyOutput* out = outputs[0];
    out->value[0] = out->value[1] = float(double(inputs[0]->value[0]) * out->level + out->offset);
  }
  int32_t probeStyle() { return 77; }
};

class CliTestDeep : public plexa::ScriptClass<CliTestDeep, CliTestSource> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<CliTestDeep>);
};

class CliTestCounter : public plexa::ScriptClass<CliTestCounter, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<CliTestCounter>);

  void init() override {
    SyModule::init();
    declareInputs(kStepInputs, kSyReadsAsPrepared);
    declareOutputs(kOutputs);
  }
  void reset() override {
    SyModule::reset();
    count = 0;
  }
  void doCalc(uint32_t) override {
    ++count;
    SyOutput* out = outputs[0];
    out->value[0] = out->value[1] = float(double(count) * inputs[0]->value[0] * out->level + out->offset);
  }
  uint32_t count = 0;

 private:
  // name     mode            min       max      reset
  static constexpr PortSpec kStepInputs[] = {
      {"step", SYPORT_MODE_SE, -1000.0f, 1000.0f, 1.0f},
  };
};

PLEXA_CLASS_INFO(CliTestSource, plexa::methodTable(plexa::method<&CliTestSource::probeStyle>("getUiLayoutStyle")),
                 plexa::constantTable(plexa::Constant{"CLITESTSOURCE_ANSWER", 42}))
PLEXA_CLASS_INFO(CliTestDeep, plexa::methodTable(), plexa::constantTable())
PLEXA_CLASS_INFO(CliTestCounter, plexa::methodTable(), plexa::constantTable())

namespace {

using plexa::entry;
using plexa::kFlagBase;
using plexa::kFlagModule;

// The test classes last, so that registration order alone would find SyModule's method first.
const plexa::ClassEntry kClasses[] = {
    entry<SyConnection>(kFlagBase), entry<SyInput>(kFlagBase),           entry<SyModule>(kFlagBase),
    entry<SyModuleOutFloatArray>(kFlagModule), entry<SyOutput>(kFlagBase), entry<SyPort>(kFlagBase),
    entry<CliTestCounter>(kFlagModule), entry<CliTestDeep>(kFlagModule), entry<CliTestSource>(kFlagModule),
};

}  // namespace

extern "C" KRO_API void KRO_Init(KRO_Host* host) {
  plexa::initLibrary(host, std::span<const plexa::ClassEntry>(kClasses));
}

extern "C" KRO_API void KRO_Exit(KRO_Host*) { plexa::exitLibrary(); }
