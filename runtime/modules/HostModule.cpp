#include "modules/HostModule.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>

namespace plexa::modules {

namespace {

// The folder of the file holding this code: the plexa command (its link map has no name; the
// kernel knows its path, also when it was started through PATH or a symbolic link), or the
// library it is part of.
std::string ownFolder() {
  Dl_info info{};
  link_map* map = nullptr;
  std::string self;
  if (dladdr1(reinterpret_cast<void*>(&ownFolder), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 &&
      map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
    self = map->l_name;
  } else {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) self.assign(path, size_t(n));
  }
  const size_t slash = self.find_last_of('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

}  // namespace

const void* HostModule::table(std::string* error) {
  if (table_ != nullptr) return table_;
  const std::string folder = ownFolder();
  const std::string places[] = {folder + "/" + file_, folder + "/../lib/plexa/" + file_};
  std::string why;
  for (const std::string& path : places) {
    if (access(path.c_str(), F_OK) != 0) continue;
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* e = dlerror();
      why = e != nullptr ? e : "cannot be opened";
      break;
    }
    auto* entry = reinterpret_cast<const void* (*)()>(dlsym(handle, entry_));
    if (entry == nullptr) {
      why = path + " has no entry point " + entry_;
      dlclose(handle);
      break;
    }
    table_ = entry();
    return table_;
  }
  if (why.empty()) why = "not found in " + folder + " nor in " + folder + "/../lib/plexa";
  *error = std::string("cannot load ") + file_ + " (" + what_ + "): " + why;
  return nullptr;
}

}  // namespace plexa::modules
