/*
 * One running index picks the frame from both lists; reset rewinds it, while play swaps the lists
 * and leaves it where it is.
 */
#include "support/TestFeed.h"

void TestFeed::init() {
  SyModule::init();
  allocOutputs(1);
  SyOutput* out = addOutput("out", mode);
  if (out != nullptr) out->setNumChannels(int32_t(channels));
}

void TestFeed::reset() {
  SyModule::reset();
  next = 0;
}

void TestFeed::doCalc(uint32_t) {
  SyOutput* out = outputs[0];
  // The empty check also keeps the modulo from dividing by zero.
  out->value[0] = left.empty() ? 0.0f : left[next % left.size()];
  out->value[1] = right.empty() ? 0.0f : right[next % right.size()];
  ++next;
}

void TestFeed::play(const std::vector<float>& values) {
  left = values;
  // Without this, an earlier stereo list would keep playing on the right.
  right.clear();
}

void TestFeed::play(const std::vector<float>& l, const std::vector<float>& r) {
  left = l;
  right = r;
}

std::vector<float> TestFeed::ramp(float from, float to, size_t n) {
  std::vector<float> v;
  // ramp(0, 1, 4) gives 0, 0.25, 0.5, 0.75.
  for (size_t k = 0; k < n; ++k) v.push_back(float(from + (double(to) - from) * double(k) / double(n)));
  return v;
}

PLEXA_CLASS_INFO(TestFeed, plexa::methodTable(), plexa::constantTable())
