// The shaper kernels on their own, without a host: the reference curves through one sample and
// through a block loop (interleaved stereo, with a drive per block and per frame), and the ring
// modulator's cross-fade.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filters/WSHardBounceKernel.h"
#include "filters/WSHardClipKernel.h"
#include "filters/WSRingModulatorKernel.h"
#include "filters/WSSinKernel.h"
#include "filters/WSSmoothStepKernel.h"
#include "filters/WSTanhAsymKernel.h"
#include "filters/WSTanhKernel.h"

namespace {

// The rows shaper_reference.py writes.
struct CurveRow {
  const char* cls;
  float smp, drive, damping, level, offset;
  float expected;
};
struct RingRow {
  float smp, smp2, amount, level, offset;
  float expected;
};

#include "ShaperReference.inc"

uint32_t bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A row's curve through the kernel: one sample, then a stereo block of three frames that carries
// the row's sample on both channels, once with the drive for the block and once per frame.
template <class Kernel>
void checkRow(const Kernel& k, const CurveRow& r) {
  const OutputScale scale{r.level, r.offset};
  EXPECT_EQ(bits(scale(k.process(r.smp, r.drive))), bits(r.expected)) << r.cls << " " << r.smp;

  const float in[6] = {r.smp, r.smp, r.smp, r.smp, r.smp, r.smp};
  const float drives[3] = {r.drive, r.drive, r.drive};
  for (uint32_t stride : {0u, 1u}) {
    float out[6] = {};
    k.processBlock(in, drives, stride, out, 3, 2, scale);
    for (float y : out) EXPECT_EQ(bits(y), bits(r.expected)) << r.cls << " stride " << stride;
  }
}

TEST(ShaperKernel, EveryCurveMatchesTheReferenceForASampleAndForBlocks) {
  for (const CurveRow& r : kCurves) {
    const std::string cls = r.cls;
    if (cls == "SyModuleWSTanh") checkRow(WSTanhKernel{}, r);
    else if (cls == "SyModuleWSTanhAsym") checkRow(WSTanhAsymKernel{}, r);
    else if (cls == "SyModuleWSSmoothStep") checkRow(WSSmoothStepKernel{}, r);
    else if (cls == "SyModuleWSSin") checkRow(WSSinKernel{}, r);
    else if (cls == "SyModuleWSHardClip") checkRow(WSHardClipKernel{}, r);
    else if (cls == "SyModuleWSHardBounce") {
      WSHardBounceKernel k;
      k.setDamping(r.damping);
      checkRow(k, r);
    } else {
      ADD_FAILURE() << "no kernel for " << cls;
    }
  }
}

TEST(ShaperKernel, APerFrameDriveChangesFromFrameToFrame) {
  // The hard clip with drives 1, 2 and 16 on 0.1: 0.1, 0.2 (both from the float 0.1 in double)
  // and the limit 1.
  const float in[3] = {0.1f, 0.1f, 0.1f};
  const float drives[3] = {1.0f, 2.0f, 16.0f};
  float out[3] = {};
  WSHardClipKernel{}.processBlock(in, drives, 1, out, 3, 1, OutputScale{});
  EXPECT_EQ(out[0], 0.1f);
  EXPECT_EQ(out[1], float(double(0.1f) * 2.0));
  EXPECT_EQ(out[2], 1.0f);
}

TEST(ShaperKernel, TheRingModulatorMatchesTheReference) {
  for (const RingRow& r : kRing) {
    WSRingModulatorKernel k;
    k.setAmount(r.amount);
    const OutputScale scale{r.level, r.offset};
    EXPECT_EQ(scale(k.process(r.smp, r.smp2)), r.expected) << r.amount;
    const float s[4] = {r.smp, r.smp, r.smp, r.smp};
    const float s2[4] = {r.smp2, r.smp2, r.smp2, r.smp2};
    float out[4] = {};
    k.processBlock(s, s2, out, 4, scale);
    for (float y : out) EXPECT_EQ(y, r.expected) << r.amount;
  }
}

}  // namespace
