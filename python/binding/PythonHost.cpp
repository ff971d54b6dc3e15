#include "PythonHost.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "PluginOutput.h"
#include "builtins/HostRecord.h"
#include "lua/LuaBinding.h"

namespace plexa::python {

namespace {

PythonHost* gHost = nullptr;

// The plugin prints its diagnostics with printf. In a Python process standard output belongs to
// the script (or the notebook), so while the plugin is loaded the C library's stdout is a stream
// that passes the plugin's lines on to standard error, as the plexa command does, holding back
// its debugging lines unless PLEXA_VERBOSE is set. Python's own output does not go through it.
class PluginLines {
 public:
  void install() {
    if (stream_ != nullptr) return;
    const char* verbose = std::getenv("PLEXA_VERBOSE");
    verbose_ = verbose != nullptr && *verbose != '\0';
    cookie_io_functions_t io{};
    io.write = &PluginLines::write;
    stream_ = fopencookie(this, "w", io);
    if (stream_ == nullptr) return;
    std::setvbuf(stream_, nullptr, _IOLBF, 0);
    std::fflush(stdout);
    stdout = stream_;
  }

 private:
  static ssize_t write(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<PluginLines*>(cookie);
    for (size_t k = 0; k < size; ++k) {
      self->line_ += data[k];
      if (data[k] != '\n') continue;
      if (runtime::PluginOutput::shown(self->line_, self->verbose_)) {
        size_t done = 0;
        while (done < self->line_.size()) {
          const ssize_t n = ::write(STDERR_FILENO, self->line_.data() + done, self->line_.size() - done);
          if (n <= 0) break;
          done += size_t(n);
        }
      }
      self->line_.clear();
    }
    return ssize_t(size);
  }

  FILE* stream_ = nullptr;
  bool verbose_ = false;
  std::string line_;
};

PluginLines gPluginLines;

// Class and method names in catalog order: what the Python classes were made from.
std::vector<std::string> shapeOf(const lua::ClassCatalog& catalog) {
  std::vector<std::string> shape;
  for (const lua::ClassMeta& c : catalog.classes()) {
    shape.push_back(c.name + "#" + std::to_string(c.id));
    for (const lua::MethodMeta& m : c.methods) shape.push_back(c.name + "." + m.name);
  }
  return shape;
}

}  // namespace

std::recursive_mutex& pluginMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

PythonHost& PythonHost::get() {
  if (gHost == nullptr || gHost->catalog_ == nullptr) fail(ScriptError::Kind::General, "plexa: the plugin is not loaded");
  return *gHost;
}

void PythonHost::load(const std::string& path) {
  if (gHost != nullptr) fail(ScriptError::Kind::General, "plexa: the plugin is already loaded from " + gHost->path_);
  gPluginLines.install();
  auto* h = new PythonHost();
  h->path_ = path;
  h->host_ = std::make_unique<runtime::ReferenceHost>();
  try {
    h->loadPlugin();
  } catch (...) {
    delete h;
    throw;
  }
  gHost = h;
}

void PythonHost::shutdown() {
  if (gHost == nullptr) return;
  gHost->clear();
  gHost->catalog_.reset();
  gHost->host_->setClassNotes(nullptr);
  gHost->loader_.reset();
  // The host and the Python classes stay: handles still held answer that their object is gone.
}

void PythonHost::loadPlugin() {
  loader_ = std::make_unique<runtime::PluginLoader>();
  const auto loaded = loader_->load(path_, host_.get());
  if (!loaded) {
    loader_.reset();
    fail(ScriptError::Kind::General, "plexa: " + loaded.message);
  }
  host_->setClassNotes(loader_->classNotes());
  catalog_ = std::make_unique<lua::ClassCatalog>(*host_);
  objects_ = std::make_unique<lua::ScriptObjects>(*host_);
  methods_.clear();
  for (const lua::ClassMeta& c : catalog_->classes())
    for (const lua::MethodMeta& m : c.methods) methods_.push_back(&m);
  // Which methods keep what they are given is knowledge about particular classes: the Lua
  // prelude holds it, and a Lua binding on the same host reads it out (once: a restart loads the
  // same classes and methods again).
  if (keeps_.size() == methods_.size()) return;
  keeps_.assign(methods_.size(), true);
  FILE* quiet = std::fopen("/dev/null", "w");
  {
    lua::LuaBinding::Options options;
    if (quiet != nullptr) options.scriptOut = quiet;
    lua::LuaBinding prelude(*host_, options);
    for (size_t k = 0; k < methods_.size(); ++k)
      keeps_[k] = prelude.keepsArguments(methods_[k]->ownerId, methods_[k]->name);
  }
  if (quiet != nullptr) std::fclose(quiet);
}

void PythonHost::clear() {
  if (objects_ != nullptr) objects_->deleteAll();
}

void PythonHost::restart() {
  if (loader_ == nullptr) fail(ScriptError::Kind::General, "plexa.restart: the plugin has been unloaded");
  // The Python classes and what the prelude said about the methods refer to these classes.
  const std::vector<std::string> before = shapeOf(*catalog_);
  clear();
  objects_.reset();
  catalog_.reset();
  methods_.clear();
  loader_.reset();  // KRO_Exit, and the library is closed
  loadPlugin();
  if (shapeOf(*catalog_) != before) {
    // The Python classes would call the wrong methods: nothing is called any more.
    objects_.reset();
    catalog_.reset();
    loader_.reset();
    fail(ScriptError::Kind::General,
         "plexa.restart: the plugin at " + path_ + " now publishes other classes or methods than when plexa was imported");
  }
}

uint32_t PythonHost::pluginObjectCount() const {
  if (loader_ == nullptr) return 0;
  const auto* counter = static_cast<const uint32_t*>(loader_->symbol("object_counter"));
  return counter != nullptr ? *counter : 0;
}

size_t PythonHost::methodId(const lua::MethodMeta* m) const {
  for (size_t k = 0; k < methods_.size(); ++k)
    if (methods_[k] == m) return k;
  return methods_.size();
}

const char* PythonHost::className(uint32_t classId) const {
  const auto* c = host_->findClass(classId);
  return c != nullptr ? c->name.c_str() : "object";
}

KRO_Object* PythonHost::liveObject(const Handle& h) const {
  if (!host_->objects().isAlive(h.object, h.serial)) return nullptr;
  if (objects_ != nullptr && objects_->isRetired(h.object, h.serial)) return nullptr;
  return h.object;
}

bool PythonHost::isRetired(const Handle& h) const {
  return objects_ != nullptr && objects_->removedByScript(h.serial);
}

std::string PythonHost::deletedText(const Handle& h) const {
  return lua::deletedText(className(h.classId), isRetired(h));
}

KRO_Object* PythonHost::checkLive(const Handle& h, const char* context) const {
  KRO_Object* o = liveObject(h);
  if (o == nullptr) fail(ScriptError::Kind::Deleted, std::string(context) + ": " + deletedText(h));
  return o;
}

void PythonHost::setTypes(py::dict pluginTypes, py::dict builtinTypes) {
  Py_XDECREF(pluginTypes_);
  Py_XDECREF(builtinTypes_);
  pluginTypes_ = pluginTypes.release().ptr();
  builtinTypes_ = builtinTypes.release().ptr();
}

py::object PythonHost::wrap(KRO_Object* object) {
  if (object == nullptr) return py::none();
  const uint64_t serial = host_->objects().serialOf(object);
  if (serial == 0) {
    char text[96];
    std::snprintf(text, sizeof text, "the plugin handed out an object the host does not know (%p)",
                  static_cast<void*>(object));
    fail(ScriptError::Kind::General, text);
  }
  if (pluginTypes_ == nullptr) fail(ScriptError::Kind::General, "plexa: the package has not set up its classes");
  const uint32_t id = object->classId;
  py::object type = py::reinterpret_borrow<py::dict>(pluginTypes_).attr("get")(id);
  if (type.is_none()) {
    const char* kind = "Object";
    if (host_->isA(id, KRO_CLASS_FLOATARRAY)) kind = "FloatArray";
    else if (host_->isA(id, KRO_CLASS_STRING)) kind = "String";
    else if (host_->isA(id, KRO_CLASS_BUFFER)) kind = "Buffer";
    else if (host_->isA(id, runtime::kHostRecordClassId)) kind = "Record";
    type = py::reinterpret_borrow<py::dict>(builtinTypes_)[kind];
  }
  return type(reinterpret_cast<uintptr_t>(object), serial, id);
}

}  // namespace plexa::python
