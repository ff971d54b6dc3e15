// Where a picture goes: a .png or .svg file (the extension decides), written first into a
// temporary file beside it and renamed into place only once it is complete, so a failed or
// interrupted drawing never leaves half a picture under the name the user asked for. The
// temporary file is made when the picture is opened, so a path that cannot be written fails
// before any work is done.
#pragma once

#include <cstdio>
#include <string>

namespace plexa::pictures {

enum class PictureFormat { Png, Svg, Dot };

// The format a file name asks for by its extension (.png, .svg, and .dot when `allowDot`).
bool pictureFormatFromPath(const std::string& path, bool allowDot, PictureFormat* out);

class PictureFile {
 public:
  // Whether a picture could be written to `path` (a known extension, a writable folder), tried
  // with a temporary file that is removed at once; on failure says why in *error.
  static bool check(const std::string& path, bool allowDot, std::string* error);

  PictureFile() = default;
  ~PictureFile();  // removes the temporary file unless commit() succeeded
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Creates the temporary file beside `path`; on failure says why in *error.
  bool open(const std::string& path, std::string* error);
  FILE* stream() { return stream_; }
  const std::string& path() const { return path_; }
  // Flushes, closes and renames the temporary file to the path.
  bool commit(std::string* error);
  // Forgets the picture: the temporary file goes, the path is untouched.
  void discard();

 private:
  std::string path_;
  std::string temporary_;
  FILE* stream_ = nullptr;
};

}  // namespace plexa::pictures
