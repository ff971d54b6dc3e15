#include "audio/Resample.h"

#include <samplerate.h>

#include <cmath>

namespace plexa::audio {

size_t convertedFrames(size_t frames, double fromRate, double toRate) {
  return size_t(std::floor(double(frames) * toRate / fromRate + 0.5));
}

bool resampleStereo(const std::vector<float>& in, double fromRate, double toRate, std::vector<float>* out,
                    std::string* error) {
  const double ratio = toRate / fromRate;
  if (!(fromRate > 0) || src_is_valid_ratio(ratio) == 0) {
    *error = "cannot convert " + std::to_string(int(fromRate)) + " Hz to " + std::to_string(int(toRate)) +
             " Hz (at most a factor of 256 either way)";
    return false;
  }
  const size_t frames = in.size() / 2;
  const size_t wanted = convertedFrames(frames, fromRate, toRate);
  // A little room beyond the wanted length: the converter may give a frame more.
  out->assign(2 * (wanted + 16), 0.0f);
  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = long(frames);
  data.data_out = out->data();
  data.output_frames = long(wanted + 16);
  data.src_ratio = ratio;
  const int status = src_simple(&data, SRC_SINC_BEST_QUALITY, 2);
  if (status != 0) {
    *error = std::string("sample-rate conversion failed: ") + src_strerror(status);
    return false;
  }
  // Whatever the converter's own rounding, the length is the one convertedFrames promises; a
  // missing last frame stays 0.
  out->resize(2 * wanted);
  return true;
}

}  // namespace plexa::audio
