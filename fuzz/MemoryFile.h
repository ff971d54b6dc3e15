// A file in memory that the readers under test open by path, as they open a user's file: the
// fuzzers hand each input over through it, with no disk in the way (memfd, /proc/self/fd/N).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class MemoryFile {
 public:
  MemoryFile() {
    fd_ = memfd_create("plexa-fuzz-input", 0);
    if (fd_ < 0) {
      std::perror("plexa fuzzer: memfd_create");
      std::exit(2);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // The file now holds exactly these bytes.
  void set(const uint8_t* data, size_t size) {
    if (::ftruncate(fd_, 0) != 0 || (size > 0 && ::pwrite(fd_, data, size, 0) != ssize_t(size))) {
      std::perror("plexa fuzzer: writing the input");
      std::exit(2);
    }
  }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};
