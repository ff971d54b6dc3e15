/*
 * Takes one plugin library at a time through open, start, end and close. load fills the members
 * only once the library and both entry points are found; from then on handle_ decides whether
 * symbol looks anything up and whether unload acts.
 */
#include "PluginLoader.h"

#include <dlfcn.h>

namespace plexa::runtime {

namespace {

std::string lastError() {
  const char* e = dlerror();
  return e != nullptr ? e : "unknown error";
}

}  // namespace

PluginLoader::~PluginLoader() { unload(); }

PluginLoader::Status PluginLoader::load(const std::string& path, KRO_Host* host) {
  const std::string prefix = "cannot load plugin " + path + ": ";
  if (handle_ != nullptr) return {false, prefix + "another plugin is loaded (" + path_ + ")"};
  if (host == nullptr) return {false, prefix + "no host"};

  // Clears an earlier error, so that lastError reports what this dlopen left.
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {false, prefix + lastError()};

  // Both entry points are checked before KRO_Init runs: a plugin that could not be ended must
  // not be started.
  const char* missing = nullptr;
  void* init = dlsym(handle, "KRO_Init");
  if (init == nullptr) missing = "KRO_Init";
  void* exit = dlsym(handle, "KRO_Exit");
  if (missing == nullptr && exit == nullptr) missing = "KRO_Exit";
  if (missing != nullptr) {
    dlclose(handle);
    return {false, prefix + "missing entry point " + missing};
  }

  handle_ = handle;
  host_ = host;
  exit_ = reinterpret_cast<EntryPoint>(exit);
  path_ = path;
  // The members are set before this call, so a query made while the plugin starts already finds it
  // loaded.
  reinterpret_cast<EntryPoint>(init)(host);
  return {true, {}};
}

void PluginLoader::unload() {
  if (handle_ == nullptr) return;
  // This runs the plugin's own code, so it must come before dlclose.
  exit_(host_);
  dlclose(handle_);
  handle_ = nullptr;
  host_ = nullptr;
  exit_ = nullptr;
  path_.clear();
}

void* PluginLoader::symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace plexa::runtime
