/*
 * Gives Python its hold on the plugin's and the host's objects: creating, calling, inspecting and
 * deleting them, and moving numbers, text and bytes in and out of them. An object made here goes
 * through hostNewObject, then adopt, which records the Python code as its owner, then wrap, which
 * returns the handle. A later call turns that handle back into a pointer through a check helper,
 * which tests that the value is a handle, that its object still lives and, where a cast follows,
 * that its class fits. The pointers are used within the one call and not stored. Errors leave as
 * ScriptError kinds, many with texts shared with the Lua host.
 */
#include "PyObjects.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PyCalls.h"
#include "abi/KRO_Helpers.h"
#include "builtins/HostMemoryStream.h"
#include "builtins/HostRecord.h"
#include "builtins/HostScalarArray.h"
#include "lua/LuaBinding.h"

namespace plexa::python {

namespace {

using Kind = ScriptError::Kind;

// Far more than any patch needs, and small enough that the element count stays a 32-bit value
// and the allocation a sane one (the Lua host's limit).
constexpr int64_t kMaxFloatArrayElements = int64_t(1) << 28;

// Tests only that the value holds a handle, not that the object behind it still exists. That is
// enough where the class id in the handle answers the question, as in no_method and deleted_text;
// code that touches the object needs checkLiveValue.
Handle& checkHandle(py::handle value, const char* context) {
  Handle* h = handleOf(value);
  if (h == nullptr) failGot(std::string(context) + ": expected a plexa object", value);
  return *h;
}

// The pointer is good only until the object is deleted, so callers fetch it anew on each call
// instead of keeping it.
KRO_Object* checkLiveValue(py::handle value, const char* context) {
  return PythonHost::get().checkLive(checkHandle(value, context), context);
}

// The reference points into the host's catalog, so the caller does not own it. An unknown name
// ends in an UnknownClass error whose text is built from the catalog.
const lua::ClassMeta& checkClass(PythonHost& h, const std::string& name, const char* context) {
  if (const lua::ClassMeta* c = h.catalog().find(name)) return *c;
  fail(Kind::UnknownClass, lua::unknownClass(context, name, h.catalog()));
}

// The class test must come before the cast: a handle can stand for an object of another class, and
// the cast itself checks nothing.
KRO_FloatArray& checkFloatArray(py::handle value, const char* context) {
  KRO_Object* o = checkLiveValue(value, context);
  if (!PythonHost::get().host().isA(o, KRO_CLASS_FLOATARRAY)) failGot(std::string(context) + ": expected a float array", value);
  return *static_cast<KRO_FloatArray*>(o);
}

// Python's negative indices are not supported: with 4 elements, 0 to 3 are accepted, while -1 and
// 4 are both Range errors.
uint32_t checkIndex(const KRO_FloatArray& fa, py::handle index) {
  int32_t i = 0;
  // toInt32 would turn True into 1, so booleans are refused first. A float with a whole value
  // passes: 2.0 means index 2.
  if (PyBool_Check(index.ptr()) || !toInt32(index, &i)) failGot(lua::kIndexMustBeIntegerGot, index);
  // The sign is tested before the cast, since -1 as a uint32_t would be 4294967295 and no longer
  // look negative.
  if (i < 0 || uint32_t(i) >= fa.numElements) fail(Kind::Range, lua::indexOutOfRange(i, fa.numElements));
  return uint32_t(i);
}

// Returns an array of n elements that the Python code already owns. Zero is a valid size. The
// range test comes first because n is narrowed to 32 bits below; the largest size, 268435456
// elements, takes 1 GiB as floats.
runtime::HostFloatArray* newFloatArray(PythonHost& h, int64_t n, const char* context) {
  if (n < 0 || n > kMaxFloatArrayElements)
    fail(Kind::Value, std::string(context) + ": " + std::to_string(n) + " elements is not a possible size (0 .. " +
                          std::to_string(kMaxFloatArrayElements) + ")");
  auto* fa = static_cast<runtime::HostFloatArray*>(h.host().hostNewObject(KRO_CLASS_FLOATARRAY));
  if (fa == nullptr) fail(Kind::General, std::string(context) + ": the host could not create a float array");
  // Adopted before the allocation, so that an array whose allocation fails already has an owner
  // when the error leaves this function.
  h.objects().adopt(fa);
  if (fa->kroArrayAlloc(uint32_t(n), 0, 0, 0) == 0)
    fail(Kind::General, std::string(context) + ": no memory for " + std::to_string(n) + " elements");
  fa->numElements = uint32_t(n);
  return fa;
}

// plexa.floatarray(n), plexa.floatarray([numbers]), plexa.floatarray(ndarray): a NumPy array of
// any shape gives its elements in C order, each rounded to a 32-bit float.
py::object floatArray(py::handle source) {
  PythonHost& h = PythonHost::get();
  const char* context = "plexa.floatarray";
  // Arrays are tested first because they would also pass as sequences further down, which would
  // convert them element by element. A zero-dimensional array counts as one element here, not as a
  // size.
  if (py::isinstance<py::array>(source)) {
    py::array a = py::reinterpret_borrow<py::array>(source);
    const char kind = a.dtype().kind();
    // The kind is checked before the conversion because forcecast would also push through types
    // that are not plain real numbers, such as complex values, which would lose their imaginary
    // part.
    if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
      fail(Kind::Argument, std::string(context) + ": the array's elements must be numbers, got dtype " +
                               py::str(a.dtype()).cast<std::string>());
    // An array that is already C-ordered float32 is used as it is; any other is converted into a
    // temporary one. The memcpy below then makes the host array independent of the NumPy memory in
    // both cases.
    auto floats = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(a);
    if (!floats) throw py::error_already_set();
    runtime::HostFloatArray* fa = newFloatArray(h, int64_t(floats.size()), context);
    if (floats.size() > 0) std::memcpy(fa->elements, floats.data(), size_t(floats.size()) * sizeof(float));
    return h.wrap(fa);
  }
  double d = 0.0;
  // A lone number is a size: 8, 8.0 and a NumPy integer of 8 all give eight elements. True is kept
  // out, or it would create an array of one element.
  if (!PyBool_Check(source.ptr()) && handleOf(source) == nullptr && toDouble(source, &d)) {
    // This also catches NaN, which is unequal to itself. Infinity equals its own floor and is
    // caught by the range test that follows.
    if (d != std::floor(d)) failGot(std::string(context) + ": expected a number of elements or a sequence of numbers", source);
    // Converting a double outside the int64_t range is undefined, so such values stop here. The
    // real limit is applied by newFloatArray: 1e12 passes this line and is refused there.
    if (!(d >= -1e18 && d <= 1e18)) fail(Kind::Value, std::string(context) + ": " + describeValue(source) + " elements is not a possible size");
    return h.wrap(newFloatArray(h, int64_t(d), context));
  }
  // Strings and bytes are sequences too. Without the exclusion, b"ab" would become an array
  // holding 97 and 98.
  if (PySequence_Check(source.ptr()) && !PyUnicode_Check(source.ptr()) && !PyBytes_Check(source.ptr())) {
    py::sequence seq = py::reinterpret_borrow<py::sequence>(source);
    const size_t count = seq.size();
    // The numbers are gathered here first, so a bad element at the end of a long list raises its
    // error before a host array has been created.
    std::vector<float> values(count);
    for (size_t k = 0; k < count; ++k) {
      py::object e = seq[k];
      double d = 0.0;
      if (!toDouble(e, &d))
        failGot(std::string(context) + ": element " + std::to_string(k) + " of the sequence must be a number", e);
      values[k] = float(d);
    }
    runtime::HostFloatArray* fa = newFloatArray(h, int64_t(count), context);
    if (count > 0) std::memcpy(fa->elements, values.data(), count * sizeof(float));
    return h.wrap(fa);
  }
  failGot(std::string(context) + ": expected a number of elements, a sequence of numbers or a NumPy array", source);
}

// The elements of a float array as a new NumPy array of float32.
py::array_t<float> floatArrayNumpy(py::handle value) {
  // The result is a copy: writing to it does not change the float array, and it stays valid after
  // the float array is deleted.
  const KRO_FloatArray& fa = checkFloatArray(value, "FloatArray.numpy");
  py::array_t<float> out(py::ssize_t(fa.numElements));
  if (fa.numElements > 0) std::memcpy(out.mutable_data(), fa.elements, size_t(fa.numElements) * sizeof(float));
  return out;
}

// Stores a Python value into a record member (added when missing); the record takes it over.
void setRecordMember(PythonHost& h, KRO_Object* o, const std::string& key, py::handle value) {
  // A None value matches the empty first branch below and leaves v void, so the field is stored
  // without a value.
  KRO_Value v;
  v.initVoid();
  int32_t i = 0;
  double d = 0.0;
  if (value.is_none()) {
  } else if (PyBool_Check(value.ptr())) {
    // Booleans come before integers because Python's bool is a subclass of int. They are stored as
    // 1 or 0 and read back as integers.
    v.initInt(value.ptr() == Py_True ? 1 : 0);
  } else if (PyLong_Check(value.ptr()) && toInt32(value, &i)) {
    // An integer beyond the signed 32-bit range fails toInt32 and falls to the next branch:
    // 2147483648 is stored as the float 2147483648.0. A Python float never enters here, so 2.0
    // stays a float.
    v.initInt(i);
  } else if (handleOf(value) == nullptr && toDouble(value, &d)) {
    v.initFloat(float(d));
  } else if (PyUnicode_Check(value.ptr())) {
    // This string is not adopted, unlike the one plexa.string makes: the 1 given to initString
    // hands it over with the value, and two owners would each delete it.
    auto* s = static_cast<KRO_String*>(h.host().hostNewObject(KRO_CLASS_STRING));
    if (s == nullptr) fail(Kind::General, "the host could not create a string");
    s->copy(value.cast<std::string>().c_str());
    v.initString(s, 1);
  } else {
    failGot("record field '" + key + "' takes a number, a string or a boolean", value);
  }
  auto* record = static_cast<runtime::HostRecord*>(o);
  // The field is added only after the value has been converted, so a refused value does not leave
  // a new empty field in the record.
  record->kroMetaClassMemberSet(record->addField(key.c_str()), &v);
}

// Returns the plain object pointer, since setRecordMember casts it itself and record_get needs
// only the member functions of KRO_Object. The class test here is what makes that later cast
// valid.
KRO_Object* checkRecord(py::handle value) {
  KRO_Object* o = checkLiveValue(value, "record");
  if (!PythonHost::get().host().isA(o, runtime::kHostRecordClassId)) failGot("record: expected a record", value);
  return o;
}

runtime::HostMemoryStream& checkBuffer(py::handle value, const char* context) {
  KRO_Object* o = checkLiveValue(value, context);
  if (!PythonHost::get().host().isA(o, KRO_CLASS_BUFFER)) failGot(std::string(context) + ": expected a buffer", value);
  return *static_cast<runtime::HostMemoryStream*>(o);
}

py::list strings(const std::vector<std::string>& list) {
  py::list out;
  for (const std::string& s : list) out.append(s);
  return out;
}

// What the package builds a class from: name, id, base, ancestry (this class first), the methods
// an object answers (each name once, as the lookup finds it) and the constants it sees.
py::list classInfo() {
  // Builds new Python data from the catalog on each call. Nothing in it points back into the
  // catalog, so the package may keep or change it.
  PythonHost& h = PythonHost::get();
  const lua::ClassCatalog& catalog = h.catalog();
  py::list out;
  for (const lua::ClassMeta& c : catalog.classes()) {
    py::dict info;
    info["name"] = c.name;
    info["id"] = c.id;
    const lua::ClassMeta* base = catalog.baseOf(c);
    info["base"] = base != nullptr ? py::object(py::str(base->name)) : py::object(py::none());
    std::vector<std::string> ancestry;
    // The lookup result is used without a null test: this relies on each id in lookupOrder
    // belonging to a class of the catalog.
    for (uint32_t id : c.lookupOrder) ancestry.push_back(catalog.find(id)->name);
    info["ancestry"] = strings(ancestry);
    py::list methods;
    for (const lua::MethodMeta* m : catalog.visibleMethods(c.id)) {
      py::dict md;
      md["name"] = m->name;
      // This number is what call and call_released take as methodId; callMethod uses it as an
      // index into h.methods().
      md["id"] = h.methodId(m);
      md["owner"] = h.className(m->ownerId);
      std::vector<std::string> params;
      // An object parameter that names a class is listed under that class name; a parameter
      // without one gets the name of its type code.
      for (size_t p = 0; p < m->parameterTypes.size(); ++p)
        params.push_back(m->parameterClasses[p].empty() ? lua::typeName(m->parameterTypes[p]) : m->parameterClasses[p]);
      md["params"] = strings(params);
      md["result"] = lua::typeName(m->returnType);
      methods.append(md);
    }
    info["methods"] = methods;
    py::list constants;
    for (const lua::ConstantMeta& cm : catalog.constants()) {
      // A class sees the constants of its own and of its ancestors, so one constant can be listed
      // under several classes; the owner entry tells where it belongs.
      if (!h.host().isA(c.id, cm.ownerId)) continue;
      py::dict cd;
      cd["name"] = cm.name;
      cd["owner"] = h.className(cm.ownerId);
      cd["value"] = cm.type == KRO_TYPE_FLOAT ? py::object(py::float_(double(cm.value.f))) : py::object(py::int_(cm.value.i));
      constants.append(cd);
    }
    info["constants"] = constants;
    out.append(info);
  }
  return out;
}

// The reference page of a class as `plexa describe` prints it (the page and the port reference
// are written once, in the Lua prelude): methods, constants and, for a module, its ports after
// init from a temporary instance.
std::string describePage(const std::string& className) {
  PythonHost& h = PythonHost::get();
  // Called for its error alone: an unknown name fails here, before the stream and the Lua binding
  // are set up.
  checkClass(h, className, "plexa.describe");
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (out == nullptr) fail(Kind::General, "plexa.describe: no memory for the page");
  std::string error;
  lua::LuaBinding::Status status;
  {
    // The inner block ends the binding's life before the stream is closed, because the binding
    // holds out as its output.
    lua::LuaBinding::Options options;
    options.scriptOut = out;
    lua::LuaBinding binding(h.host(), options);
    status = binding.describe(className, &error);
  }
  // The text and size of a memory stream are settled only by a flush or a close, so the page is
  // read after this line. The buffer then belongs to the caller and is released with free.
  std::fclose(out);
  std::string page(text != nullptr ? text : "", size);
  std::free(text);
  // The status is examined last, so that the stream and its buffer are already released when a
  // failure throws.
  if (status != lua::LuaBinding::Status::Ok) fail(Kind::General, error);
  return page;
}

}  // namespace

void addObjectFunctions(py::module_& module) {
  LockedModule m{module};
  m.def("new", [](const std::string& className) {
    PythonHost& h = PythonHost::get();
    const lua::ClassMeta& c = checkClass(h, className, "plexa.new");
    KRO_Object* o = h.host().hostNewObject(c.id);
    if (o == nullptr) fail(Kind::General, "plexa.new: the host could not create a " + c.name);
    // Ownership is what lets plexa.delete remove the object later; an object that was never
    // adopted is answered there with NotOwned.
    h.objects().adopt(o);
    return h.wrap(o);
  });
  m.def("call", [](size_t methodId, py::handle self, py::args args) { return callMethod(methodId, self, args); });
  // The same for a method that computes at length (a render): other Python threads run meanwhile.
  m.def("call_released", [](size_t methodId, py::handle self, py::args args) {
    // The true asks for the GIL to be released, but callMethod does so only around a method
    // without a result. Argument conversion and keepArguments still run with it held, as they
    // touch Python objects.
    return callMethod(methodId, self, args, true);
  });
  m.def("class_info", &classInfo);
  m.def("describe_page", &describePage);
  m.def("constants", [] {
    py::dict out;
    // The dict is flat across classes: if two of them publish the same name, the later catalog
    // entry supplies the value. class_info keeps them apart by owner.
    for (const lua::ConstantMeta& c : PythonHost::get().catalog().constants())
      out[py::str(c.name)] = c.type == KRO_TYPE_FLOAT ? py::object(py::float_(double(c.value.f))) : py::object(py::int_(c.value.i));
    return out;
  });
  m.def("unknown_constant", [](const std::string& name) {
    fail(Kind::UnknownName, lua::unknownConstant(name, PythonHost::get().catalog()));
  });
  m.def("constants_read_only", [] { fail(Kind::General, lua::kConstantsReadOnly); });
  m.def("no_method", [](py::handle self, const std::string& name, std::vector<std::string> extra) {
    PythonHost& h = PythonHost::get();
    // The object may already be deleted, since only the class id in the handle is read.
    Handle& handle = checkHandle(self, "plexa");
    // The views borrow the characters of the catalog's names and of extra. Both outlast the call
    // to noMethod, so nothing is copied.
    std::vector<std::string_view> names;
    for (const lua::MethodMeta* mm : h.catalog().visibleMethods(handle.classId)) names.emplace_back(mm->name);
    for (const std::string& e : extra) names.emplace_back(e);
    fail(Kind::UnknownName, lua::noMethod(h.className(handle.classId), name, names));
  });
  m.def("isa", [](py::handle value, const std::string& className) {
    PythonHost& h = PythonHost::get();
    const auto* target = h.host().findClass(className);
    // The class name is checked before the value, so a misspelled name is an error even when the
    // value is None or a number.
    if (target == nullptr) fail(Kind::UnknownClass, lua::unknownClass("plexa.isa", className, h.catalog()));
    Handle* handle = handleOf(value);
    if (handle == nullptr) return false;
    // A plain Python value answers False, but a handle whose object was deleted goes through
    // checkLive and is reported as an error.
    return h.host().isA(h.checkLive(*handle, "plexa.isa"), target->id);
  });
  m.def("classname", [](py::handle value) -> py::object {
    Handle* handle = handleOf(value);
    // None marks a value that is no plexa object. A deleted object still gives its class name,
    // which comes from the handle.
    if (handle == nullptr) return py::none();
    return py::str(PythonHost::get().className(handle->classId));
  });
  m.def("alive", [](py::handle value) {
    Handle* handle = handleOf(value);
    // Does not raise for a foreign value: None or a number is simply not alive.
    return handle != nullptr && PythonHost::get().liveObject(*handle) != nullptr;
  });
  m.def("deleted_text", [](py::handle value) { return PythonHost::get().deletedText(checkHandle(value, "plexa")); });
  m.def("delete", [](py::handle value) {
    PythonHost& h = PythonHost::get();
    Handle& handle = checkHandle(value, "plexa.delete");
    const char* cls = h.className(handle.classId);
    // Checked before remove, so that a second delete of the same object gets its own message.
    if (h.liveObject(handle) == nullptr) fail(Kind::Deleted, lua::alreadyDeleted("plexa.delete", cls));
    // The serial goes along with the address because an address can be reused: the pair names this
    // one object and not a later one in the same place.
    switch (h.objects().remove(handle.object, handle.serial)) {
      // fail throws, so this case does not run on into the next one.
      case lua::ScriptObjects::Removal::NotOwned: fail(Kind::Value, lua::notCreatedByScript("plexa.delete", cls));
      case lua::ScriptObjects::Removal::Held: {
        const lua::ScriptObjects::Hold* hold = h.objects().heldBy(handle.object, handle.serial);
        // The hold stores the method as an untyped pointer. It is the MethodMeta that
        // keepArguments passed to hold when the object was given to that method, hence the cast
        // back.
        const auto* m = static_cast<const lua::MethodMeta*>(hold->method);
        fail(Kind::Value,
             lua::heldByPlugin("plexa.delete", cls, h.className(hold->holder->classId), h.className(m->ownerId), *m));
      }
      default: break;
    }
  });

  // --- float arrays ---------------------------------------------------------------------------------
  m.def("floatarray", &floatArray);
  m.def("fa_len", [](py::handle fa) { return checkFloatArray(fa, "len").numElements; });
  m.def("fa_get", [](py::handle fa, py::handle index) {
    const KRO_FloatArray& a = checkFloatArray(fa, "float array");
    // Widening to double is exact, so it shows the rounding done on storing: 0.1 written with
    // fa_set reads back as about 0.10000000149.
    return double(a.elements[checkIndex(a, index)]);
  });
  m.def("fa_set", [](py::handle fa, py::handle index, py::handle value) {
    KRO_FloatArray& a = checkFloatArray(fa, "float array");
    const uint32_t i = checkIndex(a, index);
    double d = 0.0;
    if (PyBool_Check(value.ptr()) || !toDouble(value, &d)) failGot(lua::kElementsAreNumbersGot, value);
    a.elements[i] = float(d);
  });
  m.def("fa_numpy", &floatArrayNumpy);
  // The element count becomes n, within what the array holds: the last chunk of a render can be
  // shorter while the array is reused.
  m.def("fa_resize", [](py::handle fa, int64_t n) {
    KRO_FloatArray& a = checkFloatArray(fa, "plexa._resize");
    // Only the count changes; no memory is allocated or cleared. An array with room for 1024 can
    // go to 600 and back to 1024, and the elements beyond 600 then show what was last stored
    // there.
    if (n < 0 || n > int64_t(a.maxElements)) fail(Kind::Value, "plexa._resize: more elements than the array holds");
    a.numElements = uint32_t(n);
  });
  // Copies the first `frames` stereo frames of a float array into rows offset ... of a NumPy
  // array of shape (n, 2) and dtype float32: the one copy a render makes.
  m.def("fa_copy_frames", [](py::handle fa, py::array out, int64_t offset, int64_t frames) {
    const KRO_FloatArray& a = checkFloatArray(fa, "plexa.render");
    // The array itself, never a converted copy that the frames would silently go into.
    if (!out.dtype().is(py::dtype::of<float>()) || out.ndim() != 2 || out.shape(1) != 2 ||
        !(out.flags() & py::array::c_style) || !out.writeable())
      fail(Kind::Argument, "plexa.render: the result must be a writable C-ordered float32 array of shape (n, 2)");
    if (frames < 0 || offset < 0 || offset + frames > out.shape(0) || uint64_t(frames) * 2 > a.numElements)
      fail(Kind::Value, "plexa.render: the chunk does not fit the result");
    // Samples are interleaved, two per frame, so the rows form one block: 300 frames at offset 700
    // copy 600 floats into rows 700 to 999. An empty chunk skips the line because its offset may
    // equal the row count, which mutable_data refuses as an index.
    if (frames > 0) std::memcpy(out.mutable_data(offset, 0), a.elements, size_t(frames) * 2 * sizeof(float));
  });

  // --- strings, buffers, records -------------------------------------------------------------------
  m.def("string", [](py::handle text) {
    if (!PyUnicode_Check(text.ptr())) failGot("plexa.string: expected a Python string", text);
    PythonHost& h = PythonHost::get();
    auto* s = static_cast<KRO_String*>(h.host().hostNewObject(KRO_CLASS_STRING));
    if (s == nullptr) fail(Kind::General, "the host could not create a string");
    h.objects().adopt(s);
    s->copy(text.cast<std::string>().c_str());
    // wrap is called directly, since resultObject would turn the host string back into a Python
    // str.
    return h.wrap(s);
  });
  m.def("string_text", [](py::handle s) {
    KRO_Object* o = checkLiveValue(s, "String.text");
    if (!PythonHost::get().host().isA(o, KRO_CLASS_STRING)) failGot("String.text: expected a host string", s);
    // Copies the characters, so the Python text does not follow later changes to the host string.
    return std::string(static_cast<const KRO_String*>(o)->chars());
  });
  m.def("buffer", [](py::handle start) {
    std::string bytes;
    if (!start.is_none()) {
      if (!PyBytes_Check(start.ptr())) failGot("plexa.buffer: expected nothing or the bytes to start with", start);
      bytes = start.cast<std::string>();
    }
    PythonHost& h = PythonHost::get();
    auto* s = static_cast<runtime::HostMemoryStream*>(h.host().hostNewObject(KRO_CLASS_BUFFER));
    if (s == nullptr) fail(Kind::General, "plexa.buffer: the host could not create a buffer");
    h.objects().adopt(s);
    if (!bytes.empty()) {
      // The size is compared before it is narrowed to 32 bits for the write. A write that takes
      // fewer bytes than given counts as a failure too, so a buffer with part of the data is never
      // returned.
      if (bytes.size() > runtime::HostMemoryStream::kMaxSize ||
          s->kroStreamWrite(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())) != int32_t(bytes.size()))
        fail(Kind::General, "plexa.buffer: no memory for " + std::to_string(bytes.size()) + " bytes");
      // Writing leaves the position behind the last byte; going back to the start lets the first
      // reader begin at byte 0.
      s->kroStreamSeek(0, 0);
    }
    return h.wrap(s);
  });
  m.def("buffer_bytes", [](py::handle b) {
    runtime::HostMemoryStream& s = checkBuffer(b, "Buffer.bytes");
    // py::bytes copies the data, so the result remains valid when the buffer is written to or
    // deleted.
    return py::bytes(reinterpret_cast<const char*>(s.data()), s.byteSize());
  });
  m.def("buffer_size", [](py::handle b) { return checkBuffer(b, "Buffer.size").byteSize(); });
  m.def("buffer_seek", [](py::handle b, py::handle offset) {
    runtime::HostMemoryStream& s = checkBuffer(b, "Buffer.seek");
    int32_t n = 0;
    // True would otherwise pass as offset 1. Offsets reach up to 2147483647, the limit of toInt32.
    if (PyBool_Check(offset.ptr()) || !toInt32(offset, &n) || n < 0)
      failGot("Buffer.seek: the offset must be a whole number of bytes from the start", offset);
    s.kroStreamSeek(n, 0);
  });
  m.def("record", [](py::dict fields) {
    PythonHost& h = PythonHost::get();
    KRO_Object* o = h.host().hostNewObject(runtime::kHostRecordClassId);
    if (o == nullptr) fail(Kind::General, "plexa.record: the host could not create a record");
    // Adopted before the fields are filled, since a bad field name or value throws from the loop
    // and the half-filled record must have an owner by then.
    h.objects().adopt(o);
    for (auto item : fields) {
      if (!PyUnicode_Check(item.first.ptr())) failGot("plexa.record: field names must be strings", item.first);
      setRecordMember(h, o, item.first.cast<std::string>(), item.second);
    }
    return h.wrap(o);
  });
  m.def("record_get", [](py::handle r, const std::string& key) {
    PythonHost& h = PythonHost::get();
    KRO_Object* o = checkRecord(r);
    const uint32_t k = o->kroMetaClassMemberGetAccessKeyByName(key.c_str());
    // Reading an unknown field is an error, whereas record_set with the same key would add it.
    if (k == runtime::HostRecord::kNoKey) fail(Kind::UnknownName, "the record has no field '" + key + "'");
    KRO_Value v;
    v.initVoid();
    o->kroMetaClassMemberGet(k, &v);
    // The record still holds the value. If the flag stayed nonzero, valueResult would delete a
    // string after converting it, and the next read of the field would reach freed memory.
    v.ownsValue = 0;  // handed out without ownership
    return valueResult(h, v);
  });
  m.def("record_set", [](py::handle r, const std::string& key, py::handle value) {
    setRecordMember(PythonHost::get(), checkRecord(r), key, value);
  });
}

}  // namespace plexa::python
