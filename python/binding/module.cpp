// The _plexa extension module: the generic binding under the plexa package. The package (plexa/
// *.py) makes the Python classes, the conveniences and the renderer on top of it.
#include <pybind11/pybind11.h>

#include "Limits.h"
#include "PyAudio.h"
#include "PyCalls.h"
#include "PyNotes.h"
#include "PyObjects.h"
#include "PythonHost.h"

namespace {

using plexa::python::Handle;
using plexa::python::PythonHost;
using plexa::python::ScriptError;
namespace py = pybind11;

// Exception classes, each also a kind of the built-in exception a Python reader expects.
PyObject* newError(py::module_& m, const char* name, PyObject* base, PyObject* builtin) {
  PyObject* bases = builtin != nullptr ? PyTuple_Pack(2, base, builtin) : PyTuple_Pack(1, base);
  const std::string qualified = std::string("plexa.") + name;
  PyObject* type = PyErr_NewException(qualified.c_str(), bases, nullptr);
  Py_DECREF(bases);
  if (type == nullptr) throw py::error_already_set();
  m.add_object(name, py::reinterpret_borrow<py::object>(type));
  return type;
}

}  // namespace

PYBIND11_MODULE(_plexa, m) {
  m.doc() = "The generic binding of the plexa plugin; use the plexa package.";
  m.attr("BUILD_PLUGIN_DIR") = PLEXA_BUILD_PLUGIN_DIR;
  // The shared ranges of the render's settings, (lo, hi) by name, for the package's checks.
  py::dict limits;
  for (const plexa::runtime::Limit& limit : plexa::runtime::kLimits) limits[limit.name] = py::make_tuple(limit.lo, limit.hi);
  m.attr("LIMITS") = limits;

  static PyObject* error = newError(m, "Error", PyExc_Exception, nullptr);
  static PyObject* argumentError = newError(m, "ArgumentError", error, PyExc_TypeError);
  static PyObject* valueError = newError(m, "BadValueError", error, PyExc_ValueError);
  static PyObject* deletedError = newError(m, "DeletedError", error, PyExc_ReferenceError);
  static PyObject* unknownNameError = newError(m, "UnknownNameError", error, PyExc_AttributeError);
  static PyObject* unknownClassError = newError(m, "UnknownClassError", error, PyExc_LookupError);
  static PyObject* rangeError = newError(m, "RangeError", error, PyExc_IndexError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const ScriptError& e) {
      PyObject* type = error;
      switch (e.kind) {
        case ScriptError::Kind::General: type = error; break;
        case ScriptError::Kind::Argument: type = argumentError; break;
        case ScriptError::Kind::Value: type = valueError; break;
        case ScriptError::Kind::Deleted: type = deletedError; break;
        case ScriptError::Kind::UnknownName: type = unknownNameError; break;
        case ScriptError::Kind::UnknownClass: type = unknownClassError; break;
        case ScriptError::Kind::Range: type = rangeError; break;
      }
      PyErr_SetString(type, e.what());
    }
  });

  // The base of every Python class of the package: a handle, compared by what it refers to.
  // Made only by the binding; a handle that refers to no live object is refused on every use.
  py::class_<Handle>(m, "Handle")
      .def(py::init([](uintptr_t address, uint64_t serial, uint32_t classId) {
        return Handle{reinterpret_cast<KRO_Object*>(address), serial, classId};
      }))
      .def("__eq__",
           [](const Handle& a, py::handle b) {
             const Handle* other = plexa::python::handleOf(b);
             return other != nullptr && other->object == a.object && other->serial == a.serial;
           })
      .def("__hash__", [](const Handle& h) { return py::hash(py::make_tuple(reinterpret_cast<uintptr_t>(h.object), h.serial)); })
      .def_property_readonly("_address", [](const Handle& h) { return reinterpret_cast<uintptr_t>(h.object); })
      .def_property_readonly("_class_id", [](const Handle& h) { return h.classId; });

  plexa::python::LockedModule locked{m};
  locked.def("load", [](const std::string& path) { PythonHost::load(path); });
  locked.def("loaded", [] {
    try {
      PythonHost::get();
      return true;
    } catch (const ScriptError&) {
      return false;
    }
  });
  locked.def("plugin_path", [] { return PythonHost::get().pluginPath(); });
  locked.def("set_types", [](py::dict plugin, py::dict builtin) { PythonHost::get().setTypes(plugin, builtin); });
  locked.def("clear", [] { PythonHost::get().clear(); });
  locked.def("restart", [] { PythonHost::get().restart(); });
  locked.def("shutdown", [] { PythonHost::shutdown(); });
  locked.def("live_objects", [] { return PythonHost::get().host().objects().liveCount(); });
  locked.def("plugin_objects", [] { return PythonHost::get().pluginObjectCount(); });
  locked.def("describe_value", [](py::handle v) { return plexa::python::describeValue(v); });

  plexa::python::addObjectFunctions(m);
  plexa::python::addNotesFunctions(m);
  plexa::python::addAudioFunctions(m);
}
