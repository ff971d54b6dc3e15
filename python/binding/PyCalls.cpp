#include "PyCalls.h"

#include <cmath>
#include <cstring>

#include "abi/KRO_Helpers.h"
#include "script/MethodTable.h"

namespace plexa::python {

namespace {

// Sizes the cell array on callMethod's stack; methods with more parameters are refused before it
// is filled.
constexpr size_t kMaxParameters = 32;

using lua::MethodMeta;

// A new host string holding `text`, owned by the Python code: the plugin may keep it.
KRO_String* newHostString(PythonHost& h, const std::string& text) {
  auto* s = static_cast<KRO_String*>(h.host().hostNewObject(KRO_CLASS_STRING));
  if (s == nullptr) fail(ScriptError::Kind::General, "the host could not create a string");
  h.objects().adopt(s);
  s->copy(text.c_str());
  return s;
}

// The host strings made for one call of a method that does not keep its arguments (a name lookup):
// deleted when the call is over, so that lookups in a loop or an event leave nothing behind.
struct CallStrings {
  PythonHost& h;
  KRO_Object* strings[kMaxParameters] = {};
  size_t count = 0;
  explicit CallStrings(PythonHost& host) : h(host) {}
  CallStrings(const CallStrings&) = delete;
  CallStrings& operator=(const CallStrings&) = delete;
  ~CallStrings() {
    for (size_t k = 0; k < count; ++k) h.host().hostDeleteObject(strings[k]);
  }
};

// `temporaries`: where the strings of a method that does not keep its arguments go; null for one
// that may keep them.
KRO_Cell convertArgument(PythonHost& h, const char* cls, const MethodMeta& m, size_t p, py::handle value,
                         CallStrings* temporaries) {
  KRO_Cell cell;
  cell.any = nullptr;
  const int argNo = int(p) + 1;
  switch (m.parameterTypes[p]) {
    case KRO_TYPE_INT:
      if (!toInt32(value, &cell.i)) failGot(lua::intArgumentGot(cls, m, argNo), value);
      return cell;
    case KRO_TYPE_FLOAT: {
      double d = 0.0;
      if (!toDouble(value, &d)) failGot(lua::floatArgumentGot(cls, m, argNo), value);
      cell.f = float(d);
      return cell;
    }
    case KRO_TYPE_OBJECT: {
      KRO_Object* o = nullptr;
      if (value.is_none()) return cell;
      if (PyUnicode_Check(value.ptr()) && temporaries != nullptr && temporaries->count < kMaxParameters) {
        auto* text = static_cast<KRO_String*>(h.host().hostNewObject(KRO_CLASS_STRING));
        if (text == nullptr) fail(ScriptError::Kind::General, "the host could not create a string");
        temporaries->strings[temporaries->count++] = text;
        text->copy(value.cast<std::string>().c_str());
        o = text;
      } else if (PyUnicode_Check(value.ptr())) {
        o = newHostString(h, value.cast<std::string>());
      } else if (Handle* handle = handleOf(value)) {
        o = h.liveObject(*handle);
        if (o == nullptr) fail(ScriptError::Kind::Deleted, lua::deletedArgument(cls, m, argNo, h.deletedText(*handle)));
      } else {
        failGot(lua::objectArgumentGot(cls, m, argNo, kPythonTerms), value);
      }
      const std::string& required = m.parameterClasses[p];
      if (!required.empty()) {
        const auto* rc = h.host().findClass(required);
        if (rc != nullptr && !h.host().isA(o, rc->id)) failGot(lua::classArgumentGot(cls, m, argNo, required), value);
      }
      cell.o = o;
      return cell;
    }
    default:
      fail(ScriptError::Kind::Argument, lua::untransferableParameter(cls, m, argNo));
  }
}

// The method may keep its object arguments: each becomes held by self in the method's slot, so
// that the Python code cannot free it under the plugin. An object the plugin owns itself (a port,
// a wire) goes with its module, which the host cannot see coming: such an object is refused.
void keepArguments(PythonHost& h, KRO_Object* self, const char* cls, const MethodMeta& m, const KRO_Cell* cells) {
  for (size_t p = 0; p < m.parameterTypes.size(); ++p) {
    if (m.parameterTypes[p] != KRO_TYPE_OBJECT) continue;
    KRO_Object* o = cells[p].o;
    if (o != nullptr) {
      const uint64_t serial = h.host().objects().serialOf(o);
      const auto* c = h.host().findClass(o->classId);
      if (c != nullptr && !c->builtin && !h.objects().owns(o, serial))
        fail(ScriptError::Kind::Argument, lua::pluginObjectNotKept(cls, m, int(p) + 1, c->name.c_str()));
    }
    // Null is passed on as well. The slot is self, the method and the parameter's index, so two
    // object parameters of one method have separate slots.
    h.objects().hold(self, &m, uint32_t(p), o);
  }
}

}  // namespace

Handle* handleOf(py::handle value) {
  // Looked up on the first call, by which time Handle has to be registered with pybind11.
  static const py::handle type = py::type::of<Handle>();
  if (!PyObject_TypeCheck(value.ptr(), reinterpret_cast<PyTypeObject*>(type.ptr()))) return nullptr;
  return &value.cast<Handle&>();
}

std::string describeValue(py::handle value) {
  if (value.is_none()) return "None";
  if (PyBool_Check(value.ptr())) return value.ptr() == Py_True ? "True" : "False";
  if (Handle* h = handleOf(value)) return std::string("a ") + PythonHost::get().className(h->classId);
  if (PyUnicode_Check(value.ptr())) return "the string \"" + value.cast<std::string>() + "\"";
  double d = 0.0;
  if (toDouble(value, &d)) return py::str(value).cast<std::string>();
  const char* name = Py_TYPE(value.ptr())->tp_name;
  // Type names can carry their module: numpy.ndarray is reported as "a ndarray".
  const char* dot = std::strrchr(name, '.');
  return std::string("a ") + (dot != nullptr ? dot + 1 : name);
}

void failGot(const std::string& message, py::handle value, ScriptError::Kind kind) {
  fail(kind, message + ", got " + describeValue(value));
}

// Accepts bools, whole floats and other numbers, and whatever supports Python's index protocol;
// 3.0 becomes 3, while 3.5 is refused.
bool toInt32(py::handle value, int32_t* out) {
  PyObject* v = value.ptr();
  if (PyBool_Check(v)) {
    *out = v == Py_True ? 1 : 0;
    return true;
  }
  if (PyFloat_Check(v)) return lua::wholeInt32(PyFloat_AS_DOUBLE(v), out);
  if (!PyIndex_Check(v)) {
    // A float of another kind (a NumPy float32) counts when its value is whole.
    double d = 0.0;
    return toDouble(value, &d) && lua::wholeInt32(d, out);
  }
  // Returns a new reference, released below once the value has been read.
  PyObject* index = PyNumber_Index(v);
  if (index == nullptr) {
    PyErr_Clear();
    return false;
  }
  int overflow = 0;
  // An integer beyond 64 bits sets overflow and raises nothing, whereas -1 is both a legal value
  // and the error mark, hence the two tests below.
  const long long n = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  if (overflow != 0 || (n == -1 && PyErr_Occurred())) {
    PyErr_Clear();
    return false;
  }
  return lua::wholeInt32(int64_t(n), out);
}

bool toDouble(py::handle value, double* out) {
  PyObject* v = value.ptr();
  if (PyBool_Check(v)) {
    *out = v == Py_True ? 1.0 : 0.0;
    return true;
  }
  if (PyFloat_Check(v)) {
    *out = PyFloat_AS_DOUBLE(v);
    return true;
  }
  if (PyLong_Check(v)) {
    // An integer too large for a double, such as 10**400, raises OverflowError; it is cleared and
    // the value refused.
    const double d = PyLong_AsDouble(v);
    if (d == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    *out = d;
    return true;
  }
  // NumPy scalars and other numbers: whatever converts with float() and is no string or sequence.
  if (handleOf(value) != nullptr || PyUnicode_Check(v) || PyBytes_Check(v) || PySequence_Check(v) ||
      Py_TYPE(v)->tp_as_number == nullptr || Py_TYPE(v)->tp_as_number->nb_float == nullptr)
    return false;
  // This may run the object's own float conversion, which can raise; -1.0 alone is no proof of an
  // error.
  const double d = PyFloat_AsDouble(v);
  if (d == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  *out = d;
  return true;
}

// Strings are copied into a Python str and other objects wrapped in a handle. Nothing is adopted
// or deleted here, unlike in valueResult, which has an ownership flag to go by.
py::object resultObject(PythonHost& h, KRO_Object* o) {
  if (o == nullptr) return py::none();
  if (h.host().isA(o, KRO_CLASS_STRING)) return py::str(static_cast<const KRO_String*>(o)->chars());
  return h.wrap(o);
}

py::object valueResult(PythonHost& h, KRO_Value& v) {
  switch (v.type) {
    case KRO_Value::INT: return py::int_(v.value.i);
    case KRO_Value::FLOAT: return py::float_(double(v.value.f));
    case KRO_Value::OBJECT:
    case KRO_Value::STRING: {
      KRO_Object* o = v.value.o;
      if (o == nullptr) return py::none();
      if (h.host().isA(o, KRO_CLASS_STRING)) {
        py::str text(static_cast<const KRO_String*>(o)->chars());
        // The text has been copied by now; deleting the string earlier would leave chars()
        // pointing at freed memory.
        if (v.ownsValue != 0) h.host().hostDeleteObject(o);
        return text;
      }
      py::object handle = h.wrap(o);
      if (v.ownsValue != 0) h.objects().adopt(o);
      return handle;
    }
    default: return py::none();
  }
}

py::object callMethod(size_t methodId, py::handle self, py::tuple args, bool releaseGil) {
  PythonHost& h = PythonHost::get();
  if (methodId >= h.methods().size()) fail(ScriptError::Kind::General, "plexa: no such method number");
  const MethodMeta& m = *h.methods()[methodId];
  Handle* handle = handleOf(self);
  if (handle == nullptr)
    failGot(std::string(h.className(m.ownerId)) + "." + m.name + ": call it on a plexa object, obj." + m.name + "(...)",
            self);
  const char* cls = h.className(handle->classId);
  KRO_Object* object = h.liveObject(*handle);
  if (object == nullptr) fail(ScriptError::Kind::Deleted, lua::inMethod(cls, m, h.deletedText(*handle)));
  if (!h.host().isA(object, m.ownerId))
    fail(ScriptError::Kind::Argument, lua::notAMethodOf(h.className(m.ownerId), m, cls));

  const size_t n = m.parameterTypes.size();
  if (n > kMaxParameters) fail(ScriptError::Kind::Argument, lua::tooManyParameters(cls, m));
  if (args.size() != n) fail(ScriptError::Kind::Argument, lua::wrongArgumentCount(cls, m, int(args.size())));
  KRO_Cell cells[kMaxParameters + 1];
  const bool kept = h.keepsArguments(methodId);
  CallStrings temporaries(h);
  for (size_t p = 0; p < n; ++p) cells[p] = convertArgument(h, cls, m, p, args[p], kept ? nullptr : &temporaries);
  if (kept) keepArguments(h, object, cls, m, cells);
  _kromemptr cellPtr;
  cellPtr.cells = cells;

  switch (m.returnType) {
    case KRO_TYPE_VOID:
      if (releaseGil) {
        // The plugin computes without Python: other Python threads run meanwhile (the caller
        // holds the plugin lock, so no other call reaches the plugin).
        py::gil_scoped_release released;
        reinterpret_cast<KRO_WrapperVoid>(m.address)(object, cellPtr);
      } else {
        reinterpret_cast<KRO_WrapperVoid>(m.address)(object, cellPtr);
      }
      return py::none();
    case KRO_TYPE_INT: return py::int_(reinterpret_cast<KRO_WrapperInt>(m.address)(object, cellPtr));
    case KRO_TYPE_FLOAT:
      return py::float_(double(reinterpret_cast<KRO_WrapperFloat>(m.address)(object, cellPtr)));
    case KRO_TYPE_OBJECT: return resultObject(h, reinterpret_cast<KRO_WrapperObject>(m.address)(object, cellPtr));
    case KRO_TYPE_VALUE: {
      KRO_Value v;
      v.initVoid();
      v.ownsValue = 0;
      reinterpret_cast<KRO_WrapperValue>(m.address)(object, cellPtr, &v);
      return valueResult(h, v);
    }
    default: fail(ScriptError::Kind::General, lua::unknownResultType(cls, m));
  }
}

}  // namespace plexa::python
