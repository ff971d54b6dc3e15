// The Python host of the plugin: one per process. It loads the plugin through the same loader
// and reference host as the plexa command, reads the classes from the plugin's meta-data
// (ClassCatalog) and keeps the objects the Python code owns (ScriptObjects). It knows no plugin
// class: the Python package makes a Python class for each class the catalog lists.
//
// Python code holds handles (pointer + serial + class); every use checks the serial is still alive
// in the host's registry, so an object deleted meanwhile, or a new one at the same address, is
// refused with a clear error. The registry outlives a restart of the plugin, so serials never
// repeat within the process.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "PluginLoader.h"
#include "ReferenceHost.h"
#include "lua/ClassCatalog.h"
#include "lua/ScriptMessages.h"
#include "lua/ScriptObjects.h"

namespace plexa::python {

namespace py = pybind11;

// The Python host's words for its own values in the shared messages.
inline constexpr lua::HostTerms kPythonTerms{"Python", "None"};

// A Python reference to a host object. The Python classes of the package derive from it.
struct Handle {
  KRO_Object* object;
  uint64_t serial;
  uint32_t classId;
};

// An error for the Python code; the module turns each kind into its exception class.
struct ScriptError : std::runtime_error {
  enum class Kind { General, Argument, Value, Deleted, UnknownName, UnknownClass, Range };
  ScriptError(Kind k, const std::string& message) : std::runtime_error(message), kind(k) {}
  Kind kind;
};

[[noreturn]] inline void fail(ScriptError::Kind kind, const std::string& message) { throw ScriptError(kind, message); }

// The plugin's library-wide state (the shared random source, the render tick) and the host's
// registry are one per process and unsynchronised, so the plugin is called from one thread at a
// time. A render releases the GIL while the plugin computes (other Python threads run meanwhile),
// holding this lock instead; every other call into the binding takes it too, waiting for it
// without the GIL. Recursive: a call may come back into the binding through Python on its thread.
std::recursive_mutex& pluginMutex();

struct PluginLock {
  PluginLock() {
    if (!pluginMutex().try_lock()) {
      py::gil_scoped_release released;
      pluginMutex().lock();
    }
  }
  ~PluginLock() { pluginMutex().unlock(); }
  PluginLock(const PluginLock&) = delete;
  PluginLock& operator=(const PluginLock&) = delete;
};

// m.def with the plugin lock held for the call.
struct LockedModule {
  py::module_& m;
  template <typename F>
  LockedModule& def(const char* name, F&& f) {
    m.def(name, std::forward<F>(f), py::call_guard<PluginLock>());
    return *this;
  }
};

class PythonHost {
 public:
  // The host of this process; an error when no plugin is loaded.
  static PythonHost& get();
  // Loads the plugin at `path` (once per process; restart loads it again).
  static void load(const std::string& path);
  // Deletes what the Python code owns and unloads the plugin (at the interpreter's exit).
  static void shutdown();

  // Deletes every object the Python code owns; handles to them raise from then on.
  void clear();
  // clear(), then the plugin is unloaded and loaded again: its library-wide state (the shared
  // random source, the render tick) starts afresh, as in a new process. The plugin must publish
  // the same classes and methods as before, since the Python classes refer to them.
  void restart();

  runtime::ReferenceHost& host() { return *host_; }
  const lua::ClassCatalog& catalog() const { return *catalog_; }
  lua::ScriptObjects& objects() { return *objects_; }
  const std::string& pluginPath() const { return path_; }
  // The plugin's count of its live objects; 0 when it does not publish one.
  uint32_t pluginObjectCount() const;

  // Every method of every class, numbered in catalog order: the Python classes call by number.
  const std::vector<const lua::MethodMeta*>& methods() const { return methods_; }
  size_t methodId(const lua::MethodMeta* m) const;
  // Whether the method may keep its object arguments (the plugin then holds raw pointers to
  // them), as the prelude's list of the plugin's methods tells the Lua host.
  bool keepsArguments(size_t methodId) const { return methodId < keeps_.size() && keeps_[methodId]; }

  const char* className(uint32_t classId) const;
  // The handle's object when it is alive and usable by the Python code, else null.
  KRO_Object* liveObject(const Handle& h) const;
  bool isRetired(const Handle& h) const;
  // Why the handle's object is gone.
  std::string deletedText(const Handle& h) const;
  // The live object of a handle, or a DeletedError "context: why".
  KRO_Object* checkLive(const Handle& h, const char* context) const;

  // The Python class of each plugin class and of the host's own objects, from the package.
  void setTypes(py::dict pluginTypes, py::dict builtinTypes);
  // A new Python handle of a live object (None for null).
  py::object wrap(KRO_Object* object);

 private:
  PythonHost() = default;
  void loadPlugin();

  std::string path_;
  std::unique_ptr<runtime::ReferenceHost> host_;
  std::unique_ptr<runtime::PluginLoader> loader_;
  std::unique_ptr<lua::ClassCatalog> catalog_;
  std::unique_ptr<lua::ScriptObjects> objects_;
  std::vector<const lua::MethodMeta*> methods_;
  std::vector<bool> keeps_;  // by method number
  // Strong references kept until the process ends: the host is never destroyed while Python runs.
  PyObject* pluginTypes_ = nullptr;   // dict: class id -> Python class
  PyObject* builtinTypes_ = nullptr;  // dict: "FloatArray", "String", "Buffer", "Record", "Object"
};

}  // namespace plexa::python
