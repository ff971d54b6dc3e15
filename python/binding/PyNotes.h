// The functions of the _plexa module that answer what the plugin says of its classes: their
// notes (class_notes) and a port's quantity by its formula (port_unit).
#pragma once

#include "PythonHost.h"

namespace plexa::python {

void addNotesFunctions(py::module_& m);

}  // namespace plexa::python
