// Every module class the plugin registers, rendered at its defaults with nothing wired in: one
// benchmark per class and kind of evaluation, 4096 frames an iteration, so that the frames per
// second of per-sample and block evaluation can be set side by side. A class added to the class
// list is timed here without a line of its own.
//
//   build/bench/plexa_bench --benchmark_filter=Block --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>

#include "ReferenceHost.h"
#include "graph/SyModule.h"
#include "script/Registry.h"

extern "C" void KRO_Init(KRO_Host* host);
extern "C" void KRO_Exit(KRO_Host* host);

namespace {

constexpr int kFrames = 4096;  // the largest stereo block a port holds

using plexa::runtime::ReferenceHost;

SyModule* newModule(ReferenceHost& host, uint32_t classId) {
  auto* m = static_cast<SyModule*>(host.hostNewObject(classId));
  m->initOnce();
  m->setMixRate(48000.0f);
  m->reset();
  return m;
}

void perSample(benchmark::State& state, ReferenceHost* host, uint32_t classId) {
  SyModule* m = newModule(*host, classId);
  int32_t tick = 1;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) m->calc(tick++, 1);
    if (m->numOutputs > 0) benchmark::DoNotOptimize(m->outputs[0]->value[0]);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  host->hostDeleteObject(m);
}

void inBlocks(benchmark::State& state, ReferenceHost* host, uint32_t classId) {
  SyModule* m = newModule(*host, classId);
  int32_t tick = 1;
  for (auto _ : state) {
    m->calcBlock(tick++, kFrames);
    if (m->numOutputs > 0) benchmark::DoNotOptimize(m->outputs[0]->buffer[kFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  host->hostDeleteObject(m);
}

}  // namespace

int main(int argc, char** argv) {
  ReferenceHost host;
  host.setPrintSink([](const char*) {});  // the host console: nothing a benchmark needs
  KRO_Init(&host);
  for (const ReferenceHost::ClassRecord* c : host.registeredClasses()) {
    if (c->flag != plexa::kFlagModule || !host.isA(c->id, SyModule::sClassId)) continue;
    benchmark::RegisterBenchmark(("PerSample/" + c->name).c_str(), perSample, &host, c->id);
    benchmark::RegisterBenchmark(("Block/" + c->name).c_str(), inBlocks, &host, c->id);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // A module writes a few diagnostic lines to standard output (the reverb on every reset): they
  // go to standard error, the table keeps standard output to itself.
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  std::ofstream table("/dev/stdout", std::ios::app);
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
  benchmark::ConsoleReporter reporter(terminal ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&table);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  KRO_Exit(&host);
  return 0;
}
