/*
 * Gives tests outputs they can predict and a record of who ran when. doCalc works out each
 * channel's value from the chosen behaviour, while doCalcBlock writes a fixed pattern or leaves
 * the block to the base class. Both computes log to the shared order string, which reset does not
 * clear.
 */
#include <gtest/gtest.h>

#include "TestModule.h"

std::string TestModule::order;

void TestModule::init() {
  SyModule::init();
  ++inits;
  static const char* const kInputNames[] = {"a", "b", "c", "d"};
  static const char* const kOutputNames[] = {"out", "aux", "x", "y"};
  if (inputCount > 0) allocInputs(inputCount);
  for (uint32_t k = 0; k < inputCount; ++k)
    addInput(kInputNames[k % 4], inputMode, -1000.0f, 1000.0f, 0.0f)->setNumChannels(int32_t(inputChannels));
  if (outputCount > 0) allocOutputs(outputCount);
  for (uint32_t k = 0; k < outputCount; ++k)
    addOutput(kOutputNames[k % 4], outputMode)->setNumChannels(int32_t(outputChannels));
}

void TestModule::reset() {
  SyModule::reset();
  ++resets;
  counter = 0;
  numLogged = 0;
}

void TestModule::doCalc(uint32_t steps) {
  ++calcs;
  lastSteps = steps;
  order += tag;
  // Counting comes before the outputs are written, so kCounter's first value after a reset is 1,
  // or 11 on channel 1.
  ++counter;
  for (uint32_t o = 0; o < numOutputs; ++o) {
    SyOutput* out = outputs[o];
    for (uint32_t ch = 0; ch < 2; ++ch) {
      float v = 0.0f;
      switch (behaviour) {
        case kConstant: v = constant[ch]; break;
        case kCounter: v = float(counter + 10 * int(ch)); break;
        case kPassPlusOne: v = numInputs > 0 ? inputs[0]->value[ch] + 1.0f : 1.0f; break;
        case kRecorder: v = numInputs > 0 ? inputs[0]->value[ch] : 0.0f; break;
      }
      out->value[ch] = float(double(v) * out->level + out->offset);
    }
  }
  // A full log drops later values.
  if (behaviour == kRecorder && numInputs > 0 && numLogged < kLogSize) log[numLogged++] = inputs[0]->value[0];
}

void TestModule::doCalcBlock(uint32_t numFrames) {
  if (!ownBlockCompute) {
    SyModule::doCalcBlock(numFrames);
    return;
  }
  ++blockCalls;
  lastBlockFrames = numFrames;
  // Upper case marks a block call, 's' becoming 'S', so the tag must be a lower-case letter.
  order += char(tag - 'a' + 'A');
  for (uint32_t o = 0; o < numOutputs; ++o) {
    SyOutput* out = outputs[o];
    const uint32_t nc = out->numChannels;
    // Samples are interleaved, without level or offset: in stereo, f = 2, ch = 1 puts 13 in
    // buffer[5].
    for (uint32_t f = 0; f < numFrames; ++f)
      for (uint32_t ch = 0; ch < nc; ++ch) out->buffer[f * nc + ch] = float(f + 1 + 10 * ch);
  }
}

PLEXA_CLASS_INFO(TestModule, plexa::methodTable(), plexa::constantTable())
