// The temporary files of renders under way (AudioWriter's `.NAME.partial-XXXXXX`, PictureFile's
// `NAME.partXXXXXX`), where a signal that ends the process can find and remove them on its way
// out: Ctrl-C or a TERM in the middle of a render leaves nothing behind, as a render that fails
// leaves nothing. The names live in slots of fixed size, so the removal makes only calls that are
// safe in a signal handler.
#pragma once

#include <string>

namespace plexa::audio {

class TemporaryFiles {
 public:
  // Makes a file from a mkstemp pattern (ending in XXXXXX), which becomes its name, and holds
  // that name until forget(): answers its descriptor, or -1 with errno set.
  static int make(std::string* pattern);
  // The file has been renamed into place or removed: it is no longer ours to remove.
  static void forget(const std::string& name);
  // Removes every file still held. Safe in a signal handler.
  static void removeAll();
};

}  // namespace plexa::audio
