/*
 * Opens a cairo context over a temporary picture file and turns what was drawn into the finished
 * file. open() picks the surface by extension, callers draw through cr(), and finish() completes
 * the output and commits it. SVG bytes reach the file through a callback from cairo, whereas PNG
 * pixels stay in memory until finish() encodes them. Since cairo may write while a surface is
 * being destroyed, the surface has to go before the file's stream is closed.
 */
#include "pictures/Canvas.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace plexa::pictures {

namespace {

// A short write becomes a cairo error, which stays on the surface until finish() reads its status.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  FILE* f = static_cast<FILE*>(closure);
  return std::fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The image as an 8-bit RGB PNG. libpng directly rather than cairo's writer, for its fastest
// compression: a render's picture is written while the user waits, and the spectrogram's noise
// compresses slowly at the default level for a few per cent of size.
bool writePng(cairo_surface_t* image, FILE* f) {
  // Pending drawing must reach the pixel memory before it is read directly.
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  // Rows may be padded, so they are stepped by stride and not by width × 4.
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  // With no error handlers given, libpng reports a failure by jumping back to the setjmp below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Built before setjmp, so an error jump skips no destructor and the vector is freed by the
  // normal return.
  std::vector<png_byte> row(size_t(width) * 3);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) {
      // RGB24 keeps a pixel as a native 32-bit 0x00RRGGBB, so shifts find the channels on either
      // byte order: 0x00102030 gives 10, 20, 30 in hex.
      row[size_t(x) * 3] = png_byte(pixels[x] >> 16);
      row[size_t(x) * 3 + 1] = png_byte(pixels[x] >> 8);
      row[size_t(x) * 3 + 2] = png_byte(pixels[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Runs before file_ is destroyed, so the stream is still open if the SVG surface writes its last
// bytes.
Canvas::~Canvas() { release(); }

// Safe to repeat: the pointers are cleared, and the context goes before the surface it draws on.
void Canvas::release() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
}

bool Canvas::open(const std::string& path, int width, int height, std::string* error) {
  release();
  if (!pictureFormatFromPath(path, false, &format_)) {
    *error = "cannot tell the picture format of '" + path + "' from its name (use .png or .svg)";
    return false;
  }
  if (!file_.open(path, error)) return false;
  width_ = width;
  height_ = height;
  if (format_ == PictureFormat::Svg) surface_ = cairo_svg_surface_create_for_stream(writeToFile, file_.stream(), width, height);
  else surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // A surface that could not be created passes its error on to the context, so one status check
  // covers both calls.
  cr_ = cairo_create(surface_);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    *error = std::string("cannot draw the picture: ") + cairo_status_to_string(cairo_status(cr_));
    // The surface goes first because ending it can still write to the stream that discard()
    // closes.
    release();
    file_.discard();
    return false;
  }
  // A white page: PNGs have no transparent background to surprise a viewer with.
  cairo_set_source_rgb(cr_, 1, 1, 1);
  cairo_paint(cr_);
  return true;
}

bool Canvas::finish(std::string* error) {
  if (cr_ == nullptr) {
    *error = "the picture was never opened";
    return false;
  }
  // Read before the context is destroyed, as a drawing error is recorded there.
  cairo_status_t status = cairo_status(cr_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  if (status == CAIRO_STATUS_SUCCESS) {
    if (format_ == PictureFormat::Png && !writePng(surface_, file_.stream())) status = CAIRO_STATUS_WRITE_ERROR;
    // For SVG this writes out the rest of the document, so the surface's status is meaningful only
    // afterwards.
    cairo_surface_finish(surface_);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
  }
  release();
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = "cannot write the picture to '" + file_.path() + "': " + cairo_status_to_string(status);
    file_.discard();
    return false;
  }
  // The surface is already gone here, so nothing can write to the stream once commit() closes it.
  return file_.commit(error);
}

}  // namespace plexa::pictures
