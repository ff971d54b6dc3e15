/*
 * Picks a picture's format from its path and carries the drawing from a temporary file to its
 * final name. A picture goes through open(), writing to stream(), then commit(); whatever has not
 * been committed is removed by discard(), which the destructor, a second open() and the failure
 * paths of commit() share. The temporary name doubles as the state: while it is set, there is a
 * file still to be removed.
 */
#include "pictures/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "audio/TemporaryFiles.h"

namespace plexa::pictures {

namespace {

// Only `s` is lowered, so the suffix must be given in lower case: "A.PNG" ends with ".png".
bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t k = 0; k < n; ++k)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + k])) != suffix[k]) return false;
  return true;
}

}  // namespace

bool pictureFormatFromPath(const std::string& path, bool allowDot, PictureFormat* out) {
  if (endsWith(path, ".png")) *out = PictureFormat::Png;
  else if (endsWith(path, ".svg")) *out = PictureFormat::Svg;
  else if (allowDot && endsWith(path, ".dot")) *out = PictureFormat::Dot;
  else return false;
  return true;
}

bool PictureFile::check(const std::string& path, bool allowDot, std::string* error) {
  PictureFormat format;
  if (!pictureFormatFromPath(path, allowDot, &format)) {
    *error = "cannot tell the picture format of '" + path + "' from its name (use .png or .svg" +
             (allowDot ? std::string(" or .dot)") : std::string(")"));
    return false;
  }
  // The probe goes through the same open() as a real picture, and its destructor removes the
  // temporary file on return.
  PictureFile probe;
  return probe.open(path, error);
}

PictureFile::~PictureFile() { discard(); }

bool PictureFile::open(const std::string& path, std::string* error) {
  discard();
  struct stat st {};
  // Without this test a folder would be noticed only by the rename, after all the drawing.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = "cannot write the picture to '" + path + "': it is a folder";
    return false;
  }
  // The temporary file lives in the same folder, so the final rename stays on one file system.
  // It is held with the audio's temporary files, so a signal that ends the process removes it too.
  std::string name = path + ".partXXXXXX";
  const int fd = audio::TemporaryFiles::make(&name);
  if (fd < 0) {
    *error = "cannot write the picture to '" + path + "': " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    ::close(fd);
    ::unlink(name.c_str());
    audio::TemporaryFiles::forget(name);
    *error = "cannot write the picture to '" + path + "': " + std::strerror(errno);
    return false;
  }
  // Set only on success, so a failed open() leaves discard() nothing to remove.
  path_ = path;
  temporary_ = name;
  return true;
}

bool PictureFile::commit(std::string* error) {
  if (stream_ == nullptr) {
    *error = "the picture was never opened";
    return false;
  }
  // ferror() catches writes that failed while drawing; fsync() puts the data on disk before the
  // rename can replace an older picture.
  const bool written = std::ferror(stream_) == 0 && std::fflush(stream_) == 0 && ::fsync(fileno(stream_)) == 0;
  // fclose() may overwrite errno.
  const int savedErrno = errno;
  const bool closed = std::fclose(stream_) == 0;
  // fclose() ends the stream even when it fails, so discard() must not close it again.
  stream_ = nullptr;
  if (!written || !closed) {
    *error = "cannot write the picture to '" + path_ + "': " + std::strerror(written ? errno : savedErrno);
    discard();
    return false;
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    *error = "cannot write the picture to '" + path_ + "': " + std::strerror(errno);
    discard();
    return false;
  }
  // Forgotten only after the rename: until then the temporary file still needs its clean-up.
  audio::TemporaryFiles::forget(temporary_);
  temporary_.clear();
  return true;
}

void PictureFile::discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    audio::TemporaryFiles::forget(temporary_);
  }
  temporary_.clear();
}

}  // namespace plexa::pictures
