// A part of the host kept in a shared library of its own, opened on first use. The sound-card
// and drawing libraries (RtAudio with JACK and PulseAudio, cairo with X11 and fontconfig, FFTW)
// make up most of the 54 libraries the dynamic loader would otherwise map and relocate at every
// start, while only `plexa play`, `plexa devices` and the pictures use them.
//
// A module is found beside the host's own code (the build folder: plexa and its modules side by
// side), else in ../lib/plexa from there (an installed plexa: bin/plexa, lib/plexa/*.so). It stays
// open for the rest of the process, since its code may be on the stack of a later call. Its code
// calls back into the host (the Lua binding's helpers), which the plexa command exports.
#pragma once

#include <string>

namespace plexa::modules {

class HostModule {
 public:
  // `file`: the library's file name; `entry`: the function it exports that answers its table;
  // `what`: what it is needed for, for the message when it cannot be loaded.
  HostModule(const char* file, const char* entry, const char* what) : file_(file), entry_(entry), what_(what) {}
  HostModule(const HostModule&) = delete;
  HostModule& operator=(const HostModule&) = delete;

  // The module's table, opening the library on the first call; null with a message in *error.
  const void* table(std::string* error);
  // The table if the library is open already, else null (nothing is loaded).
  const void* loadedTable() const { return table_; }

 private:
  const char* file_;
  const char* entry_;
  const char* what_;
  const void* table_ = nullptr;
};

// The one HostModule of a module's table type: Table names its library (kFile), entry point
// (kEntry) and what it is for (kWhat).
template <typename Table>
HostModule& hostModule() {
  static HostModule module(Table::kFile, Table::kEntry, Table::kWhat);
  return module;
}

template <typename Table>
const Table* loadModule(std::string* error) {
  return static_cast<const Table*>(hostModule<Table>().table(error));
}

template <typename Table>
const Table* loadedModule() {
  return static_cast<const Table*>(hostModule<Table>().loadedTable());
}

}  // namespace plexa::modules
