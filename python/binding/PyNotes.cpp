// What the plugin says of its classes (abi/KRO_Notes.h) as Python data, read from the same class
// catalog as the Lua host's: plexa.describe's ports, named values and settings, and a port's
// quantity by its formula. Nothing here knows a particular class.
#include "PyNotes.h"

#include <cmath>

#include "lua/PortUnits.h"
#include "lua/ScriptMessages.h"

namespace plexa::python {

namespace {

const lua::ClassMeta& checkNotesClass(const std::string& name, const char* context) {
  PythonHost& h = PythonHost::get();
  if (const lua::ClassMeta* c = h.catalog().find(name)) return *c;
  fail(ScriptError::Kind::UnknownClass, lua::unknownClass(context, name, h.catalog()));
}

// A number as the Lua host shows it: an int when it is one.
py::object number(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) return py::int_(int64_t(v));
  return py::float_(v);
}

py::dict port(const char* name, int32_t mode, uint32_t channels, const KRO_PortNote& n) {
  py::dict d;
  d["name"] = name != nullptr ? name : "";
  d["mode"] = mode;
  d["channels"] = channels;
  d["meaning"] = n.meaning != nullptr ? py::object(py::str(n.meaning)) : py::object(py::none());
  d["unit"] = n.unit != nullptr ? py::object(py::str(n.unit)) : py::object(py::none());
  d["channel_group"] = n.channelGroup;
  py::dict choices;
  for (const KRO_Choice* c = n.choices; c != nullptr && c->name != nullptr; ++c) choices[c->name] = number(c->value);
  d["choices"] = choices;
  py::list rows;
  for (const char* const* r = n.rows; r != nullptr && *r != nullptr; ++r) rows.append(*r);
  d["rows"] = rows;
  if (n.formula.form != KRO_FORMULA_NONE) {
    py::dict f;
    f["form"] = lua::formulaName(n.formula.form);
    f["unit"] = n.formula.unit != nullptr ? n.formula.unit : "";
    f["a"] = n.formula.a;
    f["b"] = n.formula.b;
    f["c"] = n.formula.c;
    py::list points;
    for (uint32_t k = 0; n.formula.points != nullptr && k < 2 * n.formula.numPoints; ++k)
      points.append(n.formula.points[k]);
    f["points"] = points;
    d["formula"] = f;
  } else {
    d["formula"] = py::none();
  }
  return d;
}

// The notes of a class as a dict, or None when it has none.
py::object classNotes(const std::string& className) {
  const KRO_ClassNotes* n = checkNotesClass(className, "plexa.describe").notes;
  if (n == nullptr) return py::none();
  py::dict d;
  d["summary"] = n->summary != nullptr ? py::object(py::str(n->summary)) : py::object(py::none());
  d["picture"] = n->picture != nullptr ? py::object(py::str(n->picture)) : py::object(py::none());
  d["complete"] = (n->flags & KRO_NOTES_SETTINGS_COMPLETE) != 0;
  d["jitters"] = (n->flags & KRO_NOTES_JITTERS) != 0;
  py::dict settings;
  for (uint32_t k = 0; n->settings != nullptr && k < n->numSettings; ++k)
    if (n->settings[k].name != nullptr) settings[n->settings[k].name] = number(n->settings[k].value);
  d["settings"] = settings;
  py::list inputs, outputs;
  for (uint32_t k = 0; n->inputs != nullptr && k < n->numInputs; ++k) {
    const KRO_InputRow& in = n->inputs[k];
    py::dict p = port(in.name, in.mode, in.numChannels, in.note);
    p["min"] = double(in.minResetValue);
    p["max"] = double(in.maxResetValue);
    p["reset"] = double(in.resetValue);
    const std::string outside = lua::outsideText(in);
    p["outside"] = outside.empty() ? py::object(py::none()) : py::object(py::str(outside));
    inputs.append(p);
  }
  for (uint32_t k = 0; n->outputs != nullptr && k < n->numOutputs; ++k) {
    const KRO_OutputRow& out = n->outputs[k];
    outputs.append(port(out.name, out.mode, out.numChannels, out.note));
  }
  d["inputs"] = inputs;
  d["outputs"] = outputs;
  return d;
}

// (quantity, unit) of an input's value by its formula, or None when it has none.
py::object portUnit(const std::string& className, const std::string& input, double value, double rate) {
  const KRO_InputRow* row = lua::noteOfInput(checkNotesClass(className, "plexa.port_unit").notes, input);
  if (row == nullptr || row->note.formula.form == KRO_FORMULA_NONE) return py::none();
  return py::make_tuple(lua::formulaValue(row->note.formula, value, rate),
                        row->note.formula.unit != nullptr ? row->note.formula.unit : "");
}

// The value a setting written in units stands for on an input (the Lua host's conversion).
double portValue(const std::string& className, const std::string& input, const std::string& text, double rate,
                 double bpm, const std::string& context) {
  const lua::ClassMeta& c = checkNotesClass(className, context.c_str());
  const KRO_InputRow* row = lua::noteOfInput(c.notes, input);
  if (row == nullptr)
    fail(ScriptError::Kind::Value, context + ": '" + input + "' of the " + className + " has no notes: it takes a number");
  double value = 0;
  std::string error;
  if (!lua::portValueOf(className.c_str(), *row, text, rate, bpm, &value, &error))
    fail(ScriptError::Kind::Value, context + ": " + error);
  return value;
}

double seconds(const std::string& text, double bpm, const std::string& what, const std::string& context) {
  double s = 0;
  std::string error;
  if (!lua::secondsOf(text, bpm, what.c_str(), &s, &error)) fail(ScriptError::Kind::Value, context + ": " + error);
  return s;
}

// (what the module makes of the value, "clamps" or "wraps"), or None when it takes it as it is.
py::object portOutside(const std::string& className, const std::string& input, double value, double rate) {
  const KRO_InputRow* row = lua::noteOfInput(checkNotesClass(className, "plexa").notes, input);
  double becomes = 0;
  const char* how = nullptr;
  if (row == nullptr || !lua::portOutside(*row, value, rate, &becomes, &how)) return py::none();
  return py::make_tuple(becomes, how, row->note.outside.note != nullptr ? py::object(py::str(row->note.outside.note)) : py::object(py::none()));
}

// (the inputs its block compute reads once per block whatever their mode, bit i for input i; whether
// the class keeps nothing from frame to frame), or None for a class without notes.
py::object blockReads(const std::string& className) {
  const KRO_ClassNotes* n = checkNotesClass(className, "plexa").notes;
  if (n == nullptr) return py::none();
  return py::make_tuple(py::int_(n->readOncePerBlock), (n->flags & KRO_NOTES_MEMORYLESS) != 0);
}

}  // namespace

void addNotesFunctions(py::module_& module) {
  LockedModule m{module};
  m.def("class_notes", &classNotes);
  m.def("port_unit", &portUnit);
  m.def("port_value", &portValue);
  m.def("seconds", &seconds);
  m.def("port_outside", &portOutside);
  m.def("block_reads", &blockReads);
}

}  // namespace plexa::python
