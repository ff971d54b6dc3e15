// Audio for the Python code: the sink that plexa.render writes a file through (the plexa
// command's), and plexa.loadsamples, which reads an audio file into a float array.
#pragma once

#include "PythonHost.h"

namespace plexa::python {

void addAudioFunctions(py::module_& m);

}  // namespace plexa::python
