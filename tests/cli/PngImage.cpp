/*
 * Decodes a PNG through cairo into a tightly packed array that outlives the cairo surface and
 * answers pixel lookups from it; a separate helper picks one line's numbers out of printed text.
 */
#include "PngImage.h"

#include <cairo.h>

#include <sstream>

namespace plexa::clitest {

PngImage::PngImage(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    width_ = cairo_image_surface_get_width(s);
    height_ = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Cairo may pad its rows, so they are found by stride in bytes, while the copy has exactly
    // width_ pixels per row.
    pixels_.resize(size_t(width_) * size_t(height_));
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        pixels_[size_t(y) * size_t(width_) + size_t(x)] =
            reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
  }
  cairo_surface_destroy(s);
}

Pixel PngImage::at(int x, int y) const {
  // Outside the picture, or when loading failed, the answer is white.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {255, 255, 255};
  const uint32_t p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
  return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

std::vector<double> numbersAfter(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first != key) continue;
    std::vector<double> out;
    // Reading stops at the first word that is no number.
    for (double v; words >> v;) out.push_back(v);
    return out;
  }
  return {};
}

}  // namespace plexa::clitest
