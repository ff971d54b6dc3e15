// The functions of the _plexa module that make and use objects: plugin objects by class name, the
// host's own objects (strings, float arrays, buffers, records), deleting, the is-a matrix, and
// what the catalog knows, for the package to build its Python classes from.
#pragma once

#include "PythonHost.h"

namespace plexa::python {

// Adds those functions to the module.
void addObjectFunctions(py::module_& m);

}  // namespace plexa::python
