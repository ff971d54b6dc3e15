// The oscillator base: registration, the frequency table and its lookup, the stream record, and
// the shared conventions of pitch, sync and wrap as every oscillator follows them.
#include <cmath>
#include <cstring>
#include <iterator>

#include "OscTest.h"
#include "sources/SyModuleOscSawPure.h"
#include "support/ByteStream.h"

namespace {

// A table holding k x 10 at entry k: note k stands for 10 k Hz.
class TableTest : public OscTest {
 protected:
  TableTest() : table(128) {
    for (uint32_t k = 0; k < 128; ++k) table.storage[k] = float(k) * 10.0f;
  }
  StandInFloatArray table;
};

using OscBaseTest = OscTest;
using OscStreamTest = OscTest;
using OscSyncTest = OscTest;

TEST_F(OscBaseTest, TheOscillatorClassesRegisterInNameOrderAsKindsOfSyModuleOsc) {
  const char* const names[] = {"SyModuleOsc",
                               "SyModuleOscPulsePure",
                               "SyModuleOscPulsePureOversample",
                               "SyModuleOscSawPure",
                               "SyModuleOscSawPureOversample",
                               "SyModuleOscSinePure",
                               "SyModuleOscTriPure",
                               "SyModuleOscTriPureOversample"};
  // Other sources register between them; these keep their order among themselves.
  size_t k = 0;
  for (const auto& r : host.registered) {
    if (k == std::size(names) || std::strcmp(r.templ->kroClassName(), names[k]) != 0) continue;
    EXPECT_EQ(r.flag, k == 0 ? 2u : 1u) << names[k];
    EXPECT_TRUE(kroIsA(r.templ, SyModuleOsc::sClassId)) << names[k];
    EXPECT_TRUE(kroIsA(r.templ, SyModule::sClassId)) << names[k];
    // Only the base publishes methods; the oscillators have the operator entry alone.
    EXPECT_EQ(r.templ->kroMethodGetNum(), k == 0 ? 6u : 1u) << names[k];
    ++k;
  }
  EXPECT_EQ(k, std::size(names));
  EXPECT_FALSE(kroIsA(plexa::findTemplate("SyModuleOutFloatArray"), SyModuleOsc::sClassId));

  const char* const methods[] = {"setFreqTable", "setEnableLinear", "getEnableLinear",
                                 "setEnableSyncZeroX", "getEnableSyncZeroX"};
  const char* const* published = plexa::findTemplate("SyModuleOsc")->kroMethodGetNames();
  for (size_t m = 0; m < 5; ++m) EXPECT_STREQ(published[m + 1], methods[m]);
}

TEST_F(TableTest, LookupInterpolatesAndMirrorsNegativeNotes) {
  // 126.9999 as a float is 126.99990081787109; f = 0.99990081787109375, so
  // 1260 (1 - f) + 1270 f = 1269.9990081787109, 1269.9990234375 as a float (python3).
  const struct { float note; float hz; } cases[] = {
      {0.0f, 0.0f},         {12.5f, 125.0f},       {-12.5f, -125.0f},      {126.5f, 1265.0f},
      {127.0f, 1269.9990234375f}, {500.0f, 1269.9990234375f}, {-500.0f, -1269.9990234375f},
      {INFINITY, 1269.9990234375f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SyModuleOsc::freqTableLookup(table.elements, c.note), c.hz) << c.note;
  // NaN stays within the table and gives NaN.
  EXPECT_TRUE(std::isnan(SyModuleOsc::freqTableLookup(table.elements, NAN)));
}

TEST_F(TableTest, PitchIsReadInHzUnlessTheLookupIsOnAndATableSet) {
  // The saw's second sample is 2 inc - 1. Pitch 62.5: as Hz, inc = 62.5 / 8000 = 1/128; as a
  // note, 625 Hz, inc = 5/64.
  const struct { int32_t linear; bool withTable; float second; } cases[] = {
      {0, true, -0.984375f},
      {1, false, -0.984375f},
      {1, true, -0.84375f},
      {256, true, -0.84375f},
  };
  for (const auto& c : cases) {
    SyModuleOsc* m = osc("SyModuleOscSawPure");
    if (c.withTable) m->setFreqTable(&table);
    m->setEnableLinear(c.linear);
    set(m, "pitch", 62.5f);
    step(m);
    EXPECT_EQ(step(m), c.second) << c.linear << " " << c.withTable;
  }
}

TEST_F(TableTest, ChangesToTheBorrowedArrayTakeEffectAtOnce) {
  SyModuleOsc* m = osc("SyModuleOscSawPure");
  m->setFreqTable(&table);
  m->setEnableLinear(1);
  set(m, "pitch", 62.5f);
  step(m);
  table.storage[62] = table.storage[63] = 0.0f;  // 0 Hz: the phase stands still
  EXPECT_EQ(step(m), -0.84375f);
  EXPECT_EQ(step(m), -0.84375f);
}

TEST_F(TableTest, ATooShortArrayIsReportedAndKeptOut) {
  SyModuleOsc* m = osc("SyModuleOscSawPure");
  m->setFreqTable(&table);
  StandInFloatArray shortArray(127);
  m->setFreqTable(&shortArray);
  EXPECT_EQ(host.console, "[---] SyModuleOsc::setFreqTable: array too small (127 < 128).\n");
  EXPECT_EQ(m->freqTable, table.elements);

  // Something that is no float array clears the table, silently; so does null.
  host.console.clear();
  auto* text = static_cast<KRO_String*>(host.hostNewObject(KRO_CLASS_STRING));
  created.push_back(text);
  m->setFreqTable(text);
  EXPECT_EQ(m->freqTable, nullptr);
  m->setFreqTable(&table);
  m->setFreqTable(nullptr);
  EXPECT_EQ(m->freqTable, nullptr);
  EXPECT_EQ(host.console, "");
}

TEST_F(OscStreamTest, EveryOscillatorWritesVersionTwoAndTheSwitchesLowBytes) {
  for (const char* name : kPureOscillators) {
    SyModuleOsc* m = osc(name);
    m->setEnableLinear(256);
    m->setEnableSyncZeroX(0x103);
    ByteStream stream;
    EXPECT_EQ(m->saveStream(&stream), 1);
    EXPECT_EQ(stream.bytes, (std::vector<uint8_t>{2, 0, 0, 3})) << name;
    // Saving changes nothing.
    EXPECT_EQ(m->getEnableLinear(), 256);
  }
}

TEST_F(OscStreamTest, EnableLinear256IsLostThroughASaveAndRead) {
  SyModuleOsc* writer = osc("SyModuleOscSawPure");
  writer->setEnableLinear(256);
  ByteStream stream;
  writer->saveStream(&stream);

  SyModuleOsc* reader = osc("SyModuleOscSawPure");
  reader->setEnableLinear(1);
  EXPECT_EQ(reader->readStream(&stream), 1);
  EXPECT_EQ(reader->getEnableLinear(), 0);
}

TEST_F(OscStreamTest, EachVersionReadsItsOwnFieldsAndIsAccepted) {
  const struct {
    uint16_t version;
    std::vector<uint8_t> fields;
    int32_t linear;
    int32_t zeroX;
    size_t read;
  } cases[] = {
      {0, {}, 7, 9, 2},
      {1, {5}, 5, 9, 3},
      {2, {5, 6}, 5, 6, 4},
      {3, {5, 6, 77}, 5, 6, 4},  // a later version's appended byte is left unread
  };
  for (const auto& c : cases) {
    ByteStream stream;
    stream.kroStreamWriteI16(c.version);
    for (uint8_t b : c.fields) stream.kroStreamWriteI8(b);
    SyModuleOsc* m = osc("SyModuleOscSinePure");
    m->setEnableLinear(7);
    m->setEnableSyncZeroX(9);
    EXPECT_EQ(m->readStream(&stream), 1) << c.version;
    EXPECT_EQ(m->getEnableLinear(), c.linear) << c.version;
    EXPECT_EQ(m->getEnableSyncZeroX(), c.zeroX) << c.version;
    EXPECT_EQ(stream.pos, c.read) << c.version;
  }
  // No stream at all: nothing written, nothing read, still accepted.
  SyModuleOsc* m = osc("SyModuleOscSinePure");
  EXPECT_EQ(m->saveStream(nullptr), 1);
  EXPECT_EQ(m->readStream(nullptr), 1);
}

TEST_F(OscSyncTest, ASyncHeldPositiveRestartsEveryStep) {
  for (const char* name : kPureOscillators) {
    SyModuleOsc* m = osc(name);
    set(m, "sync", 1.0f);
    const float first = step(m);
    EXPECT_EQ(syncOut(m), 1.0f) << name;
    for (int k = 0; k < 20; ++k) {
      ASSERT_EQ(step(m), first) << name << " " << k;
      ASSERT_EQ(syncOut(m), 1.0f) << name << " " << k;
    }
  }
}

TEST_F(OscSyncTest, PositiveOrZeroCrossingSyncRestartsTheSaw) {
  // Saw at 1000 Hz: inc = 1/8, so each step without a restart rises by 0.25 from -1. The sync
  // input's value before the first step is +0 (its reset value).
  const std::vector<float> sync = {0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.25f};
  const struct { int32_t zeroX; float smp[6]; } cases[] = {
      {0, {-1.0f, -1.0f, -0.75f, -0.5f, -1.0f, -1.0f}},    // restarts on s > 0: 1, 2, 5, 6
      {1, {-1.0f, -0.75f, -1.0f, -0.75f, -1.0f, -0.75f}},  // on a change of sign: 3, 5
  };
  for (const auto& c : cases) {
    SyModuleOsc* m = osc("SyModuleOscSawPure");
    m->setEnableSyncZeroX(c.zeroX);
    set(m, "pitch", 1000.0f);
    drive(m, "sync", sync);
    for (size_t k = 0; k < sync.size(); ++k) {
      EXPECT_EQ(step(m), c.smp[k]) << c.zeroX << " " << k;
      // No wrap in these steps: the sync output passes the input on.
      EXPECT_EQ(syncOut(m), sync[k]) << k;
    }
  }
}

TEST_F(OscSyncTest, ZeroCrossingCountsAChangeBetweenPlusAndMinusZero) {
  // A wire's sum turns -0 into +0, so the values are put into the input directly.
  const struct { float previous; float current; bool restarts; } cases[] = {
      {0.0f, -0.0f, true}, {-0.0f, 0.0f, true}, {-0.0f, -1.0f, false}, {0.0f, 0.0f, false},
      {-2.0f, 3.0f, true},
  };
  for (const auto& c : cases) {
    SyModuleOsc* m = osc("SyModuleOscSawPure");
    m->setEnableSyncZeroX(1);
    set(m, "pitch", 1000.0f);
    step(m);  // phase now 1/8
    SyInput* sync = input(m, "sync");
    sync->prevValue[0] = c.previous;
    sync->value[0] = c.current;
    m->doCalc(1);
    EXPECT_EQ(smp(m), c.restarts ? -1.0f : -0.75f) << c.previous << " " << c.current;
  }
}

TEST_F(OscSyncTest, UnderBlockEvaluationZeroCrossingComparesWithAStalePreviousValue) {
  // Block evaluation renews prevValue only for a smoothing input: a sync held negative meets
  // the +0 left by reset in every frame and restarts the saw at each one.
  SyModuleOsc* m = osc("SyModuleOscSawPure");
  m->setEnableSyncZeroX(1);
  set(m, "pitch", 1000.0f);
  drive(m, "sync", {-1.0f});
  m->reset();
  m->calcBlock(tick++, 8);
  for (int f = 0; f < 8; ++f) EXPECT_EQ(m->outputs[0]->buffer[f], -1.0f) << f;

  // Per sample, prevValue follows: only the first step restarts.
  SyModuleOsc* p = osc("SyModuleOscSawPure");
  p->setEnableSyncZeroX(1);
  set(p, "pitch", 1000.0f);
  drive(p, "sync", {-1.0f});
  p->reset();
  EXPECT_EQ(run(p, 3), (std::vector<float>{-1.0f, -0.75f, -0.5f}));
}

TEST_F(TableTest, NegativeFrequenciesRunBackwardsWithASyncPulseAtEachWrap) {
  // -1000 Hz, in Hz or as note -100 through the table: inc = -1/8. From 0 the first step wraps
  // to 7/8, the eighth lands on 0 exactly, the ninth wraps again.
  const float expectedSync[] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  const float expectedSaw[] = {-1.0f,  0.75f, 0.5f,   0.25f,  0.0f,
                               -0.25f, -0.5f, -0.75f, -1.0f, 0.75f};
  for (const char* name : kPureOscillators) {
    if (std::strcmp(name, "SyModuleOscSinePure") == 0) continue;  // radians: below
    for (int viaTable = 0; viaTable < 2; ++viaTable) {
      SyModuleOsc* m = osc(name);
      if (viaTable != 0) {
        m->setFreqTable(&table);
        m->setEnableLinear(1);
      }
      set(m, "pitch", viaTable != 0 ? -100.0f : -1000.0f);
      for (int k = 0; k < 10; ++k) {
        const float y = step(m);
        EXPECT_EQ(syncOut(m), expectedSync[k]) << name << " " << viaTable << " " << k;
        if (std::strcmp(name, "SyModuleOscSawPure") == 0) {
          EXPECT_EQ(y, expectedSaw[k]) << k;
        }
      }
    }
  }
  // The sine runs from 0 down through 2 pi - pi/4: sin = -0.70710677 (python3:
  // math.sin(0 + (-1000/8000 * 6.283185307179586) + 6.283185307179586), as a float).
  SyModuleOsc* sine = osc("SyModuleOscSinePure");
  set(sine, "pitch", -1000.0f);
  EXPECT_EQ(step(sine), 0.0f);
  EXPECT_EQ(syncOut(sine), 1.0f);
  EXPECT_EQ(step(sine), -0.707106769f);
  EXPECT_EQ(syncOut(sine), 0.0f);
}

TEST_F(OscSyncTest, ACalcOfThreeStepsAdvancesThreeIncrements) {
  // 1000 Hz: three increments are 3/8 of a cycle. The phase input is added once, not three
  // times, and the oversampled classes average over one sample's increment whatever the count.
  const struct { const char* name; float first; float next; } cases[] = {
      {"SyModuleOscPulsePure", 1.0f, -1.0f},  // x = 1/4, then 5/8 against the width 1/2
      {"SyModuleOscPulsePureOversample", 1.0f, -1.0f},
      {"SyModuleOscSawPure", -0.5f, 0.25f},                    // 2 (1/4) - 1, 2 (5/8) - 1
      {"SyModuleOscSawPureOversample", -0.3828125f, 0.3671875f},  // + 2 (7.5 / 128)
      {"SyModuleOscTriPure", 0.0f, 0.5f},                      // 4 (1/4) - 1, 1 - 4 (1/8)
      {"SyModuleOscTriPureOversample", 0.234375f, 0.265625f},
  };
  for (const auto& c : cases) {
    SyModuleOsc* m = osc(c.name);
    set(m, "pitch", 1000.0f);
    set(m, "phase", 0.25f);
    EXPECT_EQ(step(m, 3), c.first) << c.name;
    EXPECT_EQ(step(m, 1), c.next) << c.name;
  }
  // The sine: sin((2 pi / 8) x 3) = 0.70710677 as a float (python3).
  SyModuleOsc* sine = osc("SyModuleOscSinePure");
  set(sine, "pitch", 1000.0f);
  EXPECT_EQ(step(sine, 3), 0.0f);
  EXPECT_EQ(step(sine), 0.707106769f);
}

TEST_F(OscSyncTest, RunawayInputsNeverStallAndTheOscillatorRecovers) {
  const struct { const char* input; float value; } cases[] = {
      {"pitch", 1e30f}, {"pitch", INFINITY}, {"pitch", -INFINITY}, {"pitch", NAN},
      {"phase", 1e30f}, {"phase", INFINITY}, {"phase", -INFINITY},
  };
  for (const char* name : kPureOscillators) {
    for (const auto& c : cases) {
      SyModuleOsc* m = osc(name);
      set(m, c.input, c.value);
      step(m);
      step(m, INT32_MAX);
      m->reset();  // the block path too, with the runaway value in the block buffer
      m->calcBlock(tick++, 64);
      set(m, "pitch", 440.0f);
      set(m, "phase", 0.0f);
      for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(std::isfinite(step(m))) << name << " " << c.input << " " << c.value;
    }
    // A huge step count at an ordinary pitch finishes and lands in range.
    SyModuleOsc* m = osc(name);
    set(m, "pitch", 2000.0f);
    step(m, INT32_MAX);
    EXPECT_TRUE(std::isfinite(step(m))) << name;
  }
}

}  // namespace

namespace {

// A control input forced to sample-exact is read frame by frame in blocks too. The oscillators
// step through such controls in a loop of their own; it must give what the frame-by-frame default
// compute gives (the module forced as a whole), bit for bit, sync output and ports included. (The
// sine's own block compute holds its controls for the block whatever their mode; its runs of
// per-sample frames take this loop, and tests/modules/sample_run_test.cpp covers them.)
TEST_F(OscBaseTest, ForcedControlsInBlocksGiveTheFrameByFrameBits) {
  const char* const classes[] = {"SyModuleOscPulsePure",         "SyModuleOscPulsePureOversample",
                                 "SyModuleOscSawPure",           "SyModuleOscSawPureOversample",
                                 "SyModuleOscTriPure",           "SyModuleOscTriPureOversample",
                                 "SyModuleOscSawDSFBLIT"};
  for (const char* name : classes) {
    SCOPED_TRACE(name);
    std::vector<float> renders[2];
    for (int whole = 0; whole < 2; ++whole) {
      SyModuleOsc* m = osc(name);
      // Pitch sweeps across the range (some frames far beyond it), the volume and phase move,
      // the pulse width crosses its ends; a sync pulse now and then. The controls come from
      // block-rate sources, whose every frame a forced input reads.
      auto control = [&](const char* input, std::vector<float> values) {
        TestFeed* s = source(1, SYPORT_MODE_BE);
        s->play(values);
        m->getInputByName(text(input))->connect(s, 0);
      };
      control("pitch", TestFeed::ramp(-300.0f, 9000.0f, 37));
      control("volume", TestFeed::ramp(1.5f, -0.5f, 23));
      control("phase", TestFeed::ramp(0.0f, 1.0f, 11));
      if (m->getInputIdByName(text("pulsewidth")) >= 0) control("pulsewidth", TestFeed::ramp(-0.2f, 1.2f, 13));
      drive(m, "sync", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f});
      for (uint32_t i = 0; i < m->numInputs; ++i)
        if (m->inputs[i]->mode == SYPORT_MODE_BE) m->inputs[i]->setEnableForceSampleExactMode(1);
      m->setEnableForceSampleExactMode(whole);
      std::vector<float> smp = renderBlocks(m, 700, 97, 0);
      std::vector<float> sync = renderBlocks(m, 300, 64, 1);
      renders[whole] = smp;
      renders[whole].insert(renders[whole].end(), sync.begin(), sync.end());
      for (uint32_t i = 0; i < m->numInputs; ++i) renders[whole].push_back(m->inputs[i]->value[0]);
      renders[whole].push_back(smp.back());
    }
    ASSERT_EQ(renders[0].size(), renders[1].size());
    for (size_t k = 0; k < renders[0].size(); ++k)
      ASSERT_EQ(std::memcmp(&renders[0][k], &renders[1][k], sizeof(float)), 0)
          << "value " << k << ": own loop " << renders[0][k] << ", frame by frame " << renders[1][k];
  }
}

}  // namespace
