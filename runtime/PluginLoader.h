// Loads a plugin the way any host would: dlopen with RTLD_NOW | RTLD_LOCAL (the plugin keeps its
// own copy of the object base and sees nothing of ours), looks up KRO_Init and KRO_Exit, and
// starts the exchange with KRO_Init(host). Unloading calls KRO_Exit(host) and closes the library.
// Nothing is thrown: every failure is a status with a message. The host must outlive the loader,
// and the plugin's objects must be deleted before it is unloaded (their code goes with it).
#pragma once

#include <string>

class KRO_Host;
struct KRO_ClassNotes;

namespace plexa::runtime {

class PluginLoader {
 public:
  struct Status {
    bool ok;
    std::string message;  // empty on success
    explicit operator bool() const { return ok; }
  };

  PluginLoader() = default;
  // Unloads what is still loaded.
  ~PluginLoader();
  PluginLoader(const PluginLoader&) = delete;
  PluginLoader& operator=(const PluginLoader&) = delete;

  // Opens the library at `path`, checks both entry points, then calls KRO_Init(host). A library
  // that cannot be opened, or lacks an entry point, is closed again and KRO_Init is not called.
  Status load(const std::string& path, KRO_Host* host);
  // KRO_Exit(host), then the library is closed. Nothing happens when nothing is loaded.
  void unload();

  bool isLoaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  // Another exported symbol of the loaded plugin (the kro_object_ functions); null when absent.
  void* symbol(const char* name) const;
  // The plugin's KRO_GetClassNotes, or null when it publishes no notes.
  using ClassNotesFn = const KRO_ClassNotes* (*)(const char* className);
  ClassNotesFn classNotes() const { return reinterpret_cast<ClassNotesFn>(symbol("KRO_GetClassNotes")); }

 private:
  using EntryPoint = void (*)(KRO_Host*);

  void* handle_ = nullptr;
  KRO_Host* host_ = nullptr;
  EntryPoint exit_ = nullptr;
  std::string path_;
};

}  // namespace plexa::runtime
