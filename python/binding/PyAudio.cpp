#include "PyAudio.h"

#include <string>

#include "PartialFilesOnTerm.h"
#include "PyCalls.h"
#include "abi/KRO_Helpers.h"
#include "audio/AudioFile.h"
#include "audio/RenderSink.h"
#include "builtins/HostScalarArray.h"

namespace plexa::python {

namespace {

using Kind = ScriptError::Kind;

py::tuple pair(double left, double right) { return py::make_tuple(left, right); }

// Where plexa.render writes its chunks when it writes a file: the same sink as the plexa
// command's, with its peak and RMS per channel.
class Sink {
 public:
  Sink(const std::string& target, const std::string& format, int rate, uint64_t totalFrames, double mixRate) {
    std::string error;
    // "-" is raw float32 on this process's standard output.
    if (!sink_.open(target, format, rate, 1, totalFrames, mixRate, &error)) fail(Kind::General, "plexa.render: " + error);
  }

  void write(py::handle chunk, int64_t frames) {
    PythonHost& h = PythonHost::get();
    Handle* handle = handleOf(chunk);
    KRO_Object* o = handle != nullptr ? h.liveObject(*handle) : nullptr;
    auto* fa = static_cast<KRO_FloatArray*>(o);
    // The null and class tests come before fa is read, and the sign test before the cast, which
    // would turn -1 into a huge count. Doubling cannot overflow, since a non-negative int64_t
    // times two fits in uint64_t.
    if (o == nullptr || !h.host().isA(o, KRO_CLASS_FLOATARRAY) || frames < 0 || uint64_t(frames) * 2 > fa->numElements)
      fail(Kind::Value, "plexa.render: the chunk is not a float array of that many frames");
    std::string error;
    if (!sink_.write(fa->elements, size_t(frames), &error)) fail(Kind::General, "plexa.render: " + error);
  }

  py::dict close() {
    std::string error;
    if (!sink_.close(&error)) fail(Kind::General, "plexa.render: " + error);
    py::dict stats;
    stats["frames"] = sink_.frames();
    stats["peak"] = pair(sink_.stats(0).peak, sink_.stats(1).peak);
    stats["rms"] = pair(sink_.stats(0).rms, sink_.stats(1).rms);
    stats["float_file"] = sink_.floatFile();
    return stats;
  }

 private:
  // Before the sink, so that it outlives it: a TERM finds the partial file until it is gone.
  PartialFilesOnTerm onTerm_;
  audio::RenderSink sink_;
};

// plexa.loadsamples(path) -> (float array of interleaved stereo frames, sample rate)
py::tuple loadSamples(const std::string& path) {
  PythonHost& h = PythonHost::get();
  audio::Samples samples;
  std::string error;
  if (!audio::readSamples(path, &samples, &error)) fail(Kind::General, "plexa.loadsamples: " + error);
  // 2^28 floats are 134,217,728 stereo frames; the limit also keeps the casts to uint32_t below
  // exact.
  if (samples.stereo.size() > (size_t(1) << 28))
    fail(Kind::Value, "plexa.loadsamples: " + path + " is too long to hold in one float array");
  auto* fa = static_cast<runtime::HostFloatArray*>(h.host().hostNewObject(KRO_CLASS_FLOATARRAY));
  // Adopted before its storage is allocated, so that a failed allocation does not leave the array
  // without an owner.
  if (fa != nullptr) h.objects().adopt(fa);
  if (fa == nullptr || fa->kroArrayAlloc(uint32_t(samples.stereo.size()), 0, 0, 0) == 0)
    fail(Kind::General, "plexa.loadsamples: no memory for the samples of " + path);
  fa->numElements = uint32_t(samples.stereo.size());
  for (size_t k = 0; k < samples.stereo.size(); ++k) fa->elements[k] = samples.stereo[k];
  return py::make_tuple(h.wrap(fa), samples.sampleRate);
}

}  // namespace

void addAudioFunctions(py::module_& module) {
  LockedModule m{module};
  py::class_<Sink>(module, "Sink")
      .def(py::init<const std::string&, const std::string&, int, uint64_t, double>(), py::call_guard<PluginLock>())
      .def("write", &Sink::write, py::call_guard<PluginLock>())
      .def("close", &Sink::close, py::call_guard<PluginLock>());
  m.def("loadsamples", &loadSamples);
}

}  // namespace plexa::python
