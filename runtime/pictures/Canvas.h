// A cairo drawing surface that ends up in a picture file: an image surface written as PNG, or an
// SVG surface streamed into the file, depending on the file's extension. Nothing reaches the
// file's name until finish() has written the whole picture.
#pragma once

#include <string>

#include "pictures/PictureFile.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace plexa::pictures {

class Canvas {
 public:
  Canvas() = default;
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // `path` ends in .png or .svg; on failure says why in *error.
  bool open(const std::string& path, int width, int height, std::string* error);
  cairo_t* cr() { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Writes the picture and moves it into place.
  bool finish(std::string* error);

 private:
  void release();

  PictureFile file_;
  PictureFormat format_ = PictureFormat::Png;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace plexa::pictures
