/*
 * Builds random module graphs from a recipe and a seeded generator, then alters them and records
 * their state. build() makes the modules first and wires them in a second pass, ending at an
 * output module that is reset last. change() and reshape() draw nothing at random: they derive
 * target and action from the number given, so equal patches given equal numbers change alike.
 * reshape() leaves a null slot where it deletes a module, and the code that later walks or picks
 * from the slots skips it.
 */
#include "support/RandomPatch.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "dsp/Rand15.h"
#include "graph/SyModuleIO.h"
#include "sources/SyModuleOsc.h"

namespace randompatch {

std::vector<std::string> moduleClasses(const StandInHost& host) {
  std::vector<std::string> classes;
  // Registration order is kept, and it matters: build() picks classes by index, so another order
  // gives another patch for the same seed.
  for (const StandInHost::Registration& r : host.registered)
    if (r.flag == plexa::kFlagModule && kroIsA(r.templ, SyModule::sClassId) &&
        std::string(r.templ->kroClassName()) != "SyModuleOutFloatArray" &&
        std::string(r.templ->kroClassName()) != "TestFeed")
      classes.emplace_back(r.templ->kroClassName());
  return classes;
}

Patch build(const Recipe& r, std::mt19937& rng, const std::vector<std::string>& classes,
            const MakeModule& make, int focus) {
  // Each call draws from rng even at odds of 0, so adding, removing or moving one changes what is
  // built after it from the same seed.
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  // Needs n of at least 1: at 0, n - 1 wraps to the largest size_t.
  auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  auto within = [&](float lo, float hi) {
    return float(std::uniform_real_distribution<double>(std::min(lo, hi), std::max(lo, hi))(rng));
  };
  // Two channels, now and then none.
  auto channels = [&](double stereo) { return chance(r.noChannels) ? 0 : chance(stereo) ? 2 : 1; };
  Patch p;
  const int n = std::uniform_int_distribution<int>(r.minModules, r.maxModules)(rng);
  for (int k = 0; k < n; ++k) {
    std::string name = classes[pick(classes.size())];
    // A bank: oscillators and the three drawing filters in turn.
    if (r.bank) {
      // SyModuleFltMoog1 stands twice among the six, so it comes up one time in three.
      static const char* const kBank[] = {"SyModuleOscSawDSFBLIT", "SyModuleFltMoog1", "SyModuleFltBiquadRBJ",
                                          "SyModuleOscPulsePure", "SyModuleFlt303", "SyModuleFltMoog1"};
      name = kBank[pick(std::size(kBank))];
    }
    if (r.sourceFirst && k == 0) {
      static const char* const kSources[] = {"SyModuleOscSawPure", "SyModuleOscSinePure", "SyModuleOscTriPure",
                                             "SyModuleOscPulsePure", "SyModuleOscNoise1"};
      name = kSources[pick(std::size(kSources))];
    }
    // The modulo lets a caller simply count up: 12 with ten classes gives classes[2]. A patch of
    // one module ignores the focus, so a source chosen above stays first.
    if (k == n - 1 && k > 0 && focus >= 0) name = classes[size_t(focus) % classes.size()];
    SyModule* m = make(name.c_str(), 48000.0f);
    // A module that could not be made is dropped, so the patch may hold fewer than n; the wiring
    // below goes by p.modules.size() instead.
    if (m == nullptr) continue;
    if (chance(r.zeroX) && kroIsA(m, SyModuleOsc::sClassId)) static_cast<SyModuleOsc*>(m)->setEnableSyncZeroX(1);
    if (chance(r.forced)) m->setEnableForceSampleExactMode(1);
    for (uint32_t o = 0; o < m->numOutputs; ++o) {
      SyOutput* out = m->outputs[o];
      const int nc = channels(r.stereo);
      if (nc != 1) out->setNumChannels(nc);
      if (chance(r.oddOutput)) {
        out->setLevel(within(-1.5f, 1.5f));
        if (chance(0.5)) out->setOffset(within(-0.2f, 0.2f));
      }
      // Rarely: a block-rate output keeps a patch out of runs of frames.
      if (!r.sourceFirst && chance(0.2 * r.modeFlip)) out->setMode(1 - out->mode);
    }
    p.modules.push_back(m);
  }
  auto wireFrom = [&](SyInput* in, SyModule* source) {
    // From the first module's signal, where that is the source.
    const bool signal = r.sourceFirst && source == p.modules[0];
    SyConnection* c = in->connect(source, signal ? 0 : int32_t(pick(source->numOutputs)));
    if (c == nullptr) return;
    if (chance(r.oddWire)) {
      c->setLevel(within(-1.5f, 1.5f));
      if (chance(0.5)) c->setOffset(within(-0.2f, 0.2f));
    } else if (chance(r.nearUnity)) {
      // Within the unity test's 1e-6 of 1 and 0, or just beyond it.
      c->setLevel(chance(0.5) ? 1.0000005f : 1.0000025f);
      if (chance(0.5)) c->setOffset(chance(0.5) ? 0.0000005f : -0.0000025f);
    }
  };
  // Wiring waits until the modules exist, since a feedback wire may read one made later.
  for (size_t k = 0; k < p.modules.size(); ++k) {
    SyModule* m = p.modules[k];
    const bool allSampleExact = chance(r.allSampleExact);
    for (uint32_t i = 0; i < m->numInputs; ++i) {
      SyInput* in = m->inputs[i];
      const int nc = channels(r.stereo);
      if (nc != 1) in->setNumChannels(nc);
      if (chance(r.oddRange)) {
        // Both old bounds are read before either setter runs. The new ones come from opposite
        // sides of the midpoint, so they cannot cross: 0 to 10 gives a minimum in 0 to 5 and a
        // maximum in 5 to 10. One time in ten the range shrinks to a single value.
        const float lo = in->minResetValue, hi = in->maxResetValue;
        in->setMinResetValue(within(lo, 0.5f * (lo + hi)));
        in->setMaxResetValue(chance(0.1) ? in->minResetValue : within(0.5f * (lo + hi), hi));
      }
      // Drawn after the range has moved, so the value lies within the new bounds.
      in->setResetValue(within(in->minResetValue, in->maxResetValue));
      if (chance(r.forced)) in->setEnableForceSampleExactMode(1);
      if (allSampleExact) in->setMode(SYPORT_MODE_SE);
      else if (chance(r.modeFlip)) in->setMode(1 - in->mode);
      if (chance(r.oddInput)) {
        switch (pick(4)) {
          case 0: in->setLevel(within(0.5f, 1.5f)); break;
          case 1: in->setOffset(within(-0.1f, 0.1f)); break;
          case 2: in->setInterpol(within(0.05f, 0.9f)); break;
          default: in->setClampMode(int32_t(1 + pick(4))); break;
        }
      }
      // pick(k) yields 0 to k - 1, an earlier module, so the first module gets no wire here.
      if (k > 0 && chance(r.wired)) {
        wireFrom(in, p.modules[pick(k)]);
        if (chance(r.secondWire)) wireFrom(in, p.modules[pick(k)]);
      }
      // Yields k up to the last index: with five modules and k at 3, module 3 itself or module 4.
      if (chance(r.feedback)) wireFrom(in, p.modules[k + pick(p.modules.size() - k)]);
    }
  }
  p.out = static_cast<SyModuleOutFloatArray*>(make("SyModuleOutFloatArray", 48000.0f));
  SyInput* smp = p.out->inputs[0];
  if (chance(0.5)) smp->setNumChannels(1);
  if (chance(r.oddInput)) smp->setInterpol(within(0.05f, 0.9f));
  // The last module, and now and then another one, into the output.
  smp->connect(p.modules.back(), 0);
  // The last index is left out of the pick, as that module is connected already.
  if (p.modules.size() > 1 && chance(0.3)) smp->connect(p.modules[pick(p.modules.size() - 1)], 0);
  if (chance(0.2)) p.out->setLevel(within(0.2f, 0.9f));
  p.out->reset();
  return p;
}

namespace {

// The module `what` names, or null where it was deleted (or there is none).
SyModule* moduleOf(const Patch& p, uint32_t what) {
  // Deleted modules keep their slots, so the numbering holds: 12 on five slots is slot 2 before
  // and after a deletion.
  return p.modules.empty() ? nullptr : p.modules[what % p.modules.size()];
}

}  // namespace

void change(Patch& p, uint32_t what) {
  SyModule* m = moduleOf(p, what);
  if (m == nullptr || m->numInputs == 0) return;
  // With four modules of three inputs, 20 means slot 0, input 2 (20 / 7 = 2) and case 2, which
  // removes a wire.
  SyInput* in = m->inputs[(what / 7) % m->numInputs];
  switch (what % 6) {
    case 0: in->setResetValue(0.5f * (in->minResetValue + in->maxResetValue)); break;
    case 1: in->setLevel(0.75f); break;  // leaves the block buffer of an unconnected input as it was
    case 5:  // the block buffer as it is before any reset
      for (uint32_t k = 0; k < SyPort::kBufferSize; ++k) in->buffer[k] = 0.0f;
      break;
    case 2:
      if (in->connections != nullptr) in->disconnect(in->connections);
      break;
    case 3: m->reset(); break;
    default: in->setInterpol(0.5f); break;
  }
}

void reshape(Patch& p, uint32_t what, KRO_Host& host) {
  SyModule* m = moduleOf(p, what);
  // The remainder picks the action and the quotient its details. With four modules, 42 is case 3
  // on slot 2 with arg 3: the source is slot 3, a feedback wire.
  const uint32_t arg = what / 13;
  switch (what % 13) {
    case 0:
    case 1:
    case 2:
      change(p, arg);
      break;
    case 3: {  // a wire added, from any module (a later one too: a feedback wire)
      SyModule* source = moduleOf(p, arg);
      if (m == nullptr || source == nullptr || m->numInputs == 0 || source->numOutputs == 0) break;
      m->inputs[arg % m->numInputs]->connect(source, int32_t((arg / 3) % source->numOutputs));
      break;
    }
    case 4:  // a wire into the output
      if (m != nullptr && m->numOutputs > 0) p.out->inputs[0]->connect(m, int32_t(arg % m->numOutputs));
      break;
    case 5:  // a module deleted: a voice let go
      if (m != nullptr && p.modules.size() > 1) {
        host.hostDeleteObject(m);
        // Nulled rather than erased: the object is gone, and erasing would shift the modules that
        // later numbers name.
        p.modules[what % p.modules.size()] = nullptr;
      }
      break;
    case 6:
      if (m != nullptr && m->numInputs > 0) {
        SyInput* in = m->inputs[arg % m->numInputs];
        in->setMode(1 - in->mode);
      }
      break;
    case 7:
      if (m != nullptr && m->numInputs > 0) {
        SyInput* in = m->inputs[arg % m->numInputs];
        in->setEnableForceSampleExactMode(in->enableForceSampleExactMode != 0 ? 0 : 1);
      }
      break;
    case 8:
      if (m != nullptr) m->setEnableForceSampleExactMode(m->enableForceSampleExactMode != 0 ? 0 : 1);
      break;
    case 9:
      if (m != nullptr && m->numInputs > 0) m->inputs[arg % m->numInputs]->setNumChannels(int32_t(arg % 3));
      break;
    case 10:
      p.out->setEnableBlockMode(p.out->getEnableBlockMode() != 0 ? 0 : 1);
      break;
    case 11:
      p.out->setNumIterations(int32_t(1 + arg % 3));
      break;
    default:
      p.out->reset();
      break;
  }
}

void appendState(const Patch& p, std::vector<float>& all) {
  // What block evaluation would read next where a wire has gone, or a feedback wire has come,
  // since: the ports' buffers, which the per-sample pull never writes, and neither does a run.
  auto keep = [&](const SyPort* port) { all.insert(all.end(), port->buffer, port->buffer + 8); };
  // Null slots add nothing, so two states line up only if the same modules were deleted in both
  // patches.
  for (const SyModule* m : p.modules) {
    if (m == nullptr) continue;
    for (uint32_t i = 0; i < m->numInputs; ++i) keep(m->inputs[i]);
    for (uint32_t o = 0; o < m->numOutputs; ++o) keep(m->outputs[o]);
  }
  // The bits are stored unconverted and may form a NaN, which is unequal to itself, so compare
  // these cells as bits and not with ==.
  all.push_back(std::bit_cast<float>(rand15State()));
  all.push_back(std::bit_cast<float>(SyModuleOutFloatArray::renderTick()));
}

}  // namespace randompatch
