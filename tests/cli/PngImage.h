// A PNG read back with cairo, for tests that check what a picture shows: pixels as RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plexa::clitest {

struct Pixel {
  int r, g, b;
  int brightness() const { return r + g + b; }
};

class PngImage {
 public:
  explicit PngImage(const std::string& path);
  bool ok() const { return width_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

// "word 1 2.5 ..." lines printed by a test script: the numbers after the first word of the line
// that starts with `key`, or an empty list.
std::vector<double> numbersAfter(const std::string& text, const std::string& key);

}  // namespace plexa::clitest
