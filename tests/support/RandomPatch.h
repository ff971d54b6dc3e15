// Random patches for the tests that render one patch two ways and compare the bits: modules of
// every registered class (taken from the host's class list, so a class added later is covered
// without an edit), wired at random with every port setting there is, and the changes a script
// makes between two calls. What is random comes from one std::mt19937 seeded by the caller, so a
// seed builds and changes the same patch in every run and process.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graph/SyModule.h"
#include "output/SyModuleOutFloatArray.h"
#include "support/StandInHost.h"

namespace randompatch {

// How a patch is built: its modules, and the odds of each kind of wiring and setting.
struct Recipe {
  const char* what;
  int minModules, maxModules;
  double wired;        // an input gets a wire from an earlier module
  double secondWire;   // ... and a second one
  double oddWire;      // a wire's level or offset is not unity
  double oddInput;     // an input's level, offset, smoothing or clamp is set
  double stereo;       // a port gets two channels
  double feedback;     // a wire reads a later module (or the module itself)
  double forced;       // an input or a module is forced to sample-exact blocks
  double zeroX;        // an oscillator syncs on zero crossings
  bool bank;           // oscillators and drawing filters only
  int patches;
  // Settings the first tests of runs left alone (0 there): an input's mode switched, a port
  // without channels, an output's own level and offset, a clamp's range moved, a level within
  // the unity test's reach of 1.
  double modeFlip = 0.0;
  double noChannels = 0.0;
  double oddOutput = 0.0;
  double oddRange = 0.0;
  double nearUnity = 0.0;
  // The first module a sound source (an oscillator), so that the wires from it (from its signal)
  // change from frame to frame; and no output switched to block-rate.
  bool sourceFirst = false;
  // Every input of a module sample-exact, as a script that wants every setting to follow its
  // wires frame by frame makes them.
  double allSampleExact = 0.0;
};

// A patch: its modules (null where a change deleted one) and the output module they feed.
struct Patch {
  SyModuleOutFloatArray* out = nullptr;
  std::vector<SyModule*> modules;
};

// Makes a module of the class at the mix rate, initialised and reset, owned by the caller.
using MakeModule = std::function<SyModule*(const char* className, float mixRate)>;

// Every registered module class that a patch may hold: all but the output module and the tests'
// own source.
std::vector<std::string> moduleClasses(const StandInHost& host);

// A random patch of the recipe; every module is reset through the output. With a focus, the last
// module (the one the output reads) is of classes[focus], so that a caller can take every class
// in turn.
Patch build(const Recipe& r, std::mt19937& rng, const std::vector<std::string>& classes,
            const MakeModule& make, int focus = -1);

// Something a script does between two calls, the same for the same `what` on the same patch:
// a reset value, level or smoothing set, a wire removed, a module reset, a block buffer cleared.
void change(Patch& p, uint32_t what);

// A change of the patch's shape or modes, for the same `what`: one of change(), or a wire added
// (feedback too), a module deleted (its readers' wires left without a source), an input's mode or
// channel count or forcing switched, the output's block mode or smoothing iterations switched.
void reshape(Patch& p, uint32_t what, KRO_Host& host);

// The state a later evaluation may read besides what was rendered: the first cells of every
// port's block buffer, then the shared random source's state and the next render tick.
void appendState(const Patch& p, std::vector<float>& all);

}  // namespace randompatch
