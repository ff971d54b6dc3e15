// A published method called from Python (the arguments converted into cells by the method's type
// codes, the call through the class's wrapper, the result converted back), and the Python values
// as the shared messages describe them.
#pragma once

#include <string>

#include "PythonHost.h"

class KRO_Value;

namespace plexa::python {

// The handle inside a Python value, or null when it holds none.
Handle* handleOf(py::handle value);
// "None", "1.5", "the string \"smp\"", "a SyInput", "a list".
std::string describeValue(py::handle value);
// An ArgumentError: the message, ", got " and the value described.
[[noreturn]] void failGot(const std::string& message, py::handle value, ScriptError::Kind kind = ScriptError::Kind::Argument);

// Whole numbers within the signed 32-bit range, as ints or integral floats; booleans as 1/0.
bool toInt32(py::handle value, int32_t* out);
// A number (bool, int, float, NumPy scalar) as a double; false for anything else.
bool toDouble(py::handle value, double* out);

// Calls method number `methodId` on `self` with `args`; with releaseGil a method without a
// result runs with the GIL released (the caller holds the plugin lock).
py::object callMethod(size_t methodId, py::handle self, py::tuple args, bool releaseGil = false);
// A result object: None for null, a str for a host string, else a handle.
py::object resultObject(PythonHost& h, KRO_Object* o);
// A KRO_Value as the matching Python value; what the value owns becomes the Python code's.
py::object valueResult(PythonHost& h, KRO_Value& v);

}  // namespace plexa::python
