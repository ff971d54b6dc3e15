#include "graph/SyBlockPath.h"

bool syOneValuePerBlock(const SyModule& m, uint32_t first, uint32_t last) {
  for (uint32_t i = first; i <= last; ++i)
    if (i >= m.numInputs || !syOneValuePerBlock(m.inputs[i])) return false;
  return true;
}

void syKeepLastFrame(SyModule& m, uint32_t numFrames) {
  if (numFrames == 0) return;
  const uint32_t last = numFrames - 1;
  // The same ports as the frame-by-frame compute, which follows the class's virtual counts.
  uint32_t ni = m.getNumInputs();
  if (ni > m.numInputs) ni = m.numInputs;
  uint32_t no = m.getNumOutputs();
  if (no > m.numOutputs) no = m.numOutputs;
  for (uint32_t i = 0; i < ni; ++i) {
    SyInput* in = m.inputs[i];
    const uint32_t nc = in->numChannels;
    const float* b = in->buffer + (syReadsFrames(in) ? last * nc : 0);
    for (uint32_t ch = 0; ch < nc; ++ch) in->value[ch] = b[ch];
  }
  for (uint32_t o = 0; o < no; ++o) {
    SyOutput* out = m.outputs[o];
    const uint32_t nc = out->numChannels;
    const float* b = out->buffer + last * nc;
    for (uint32_t ch = 0; ch < nc; ++ch) out->value[ch] = b[ch];
  }
}
