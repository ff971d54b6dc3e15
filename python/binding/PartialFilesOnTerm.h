// While plexa.render writes a file, a TERM that the Python program left at its default action
// removes the render's partial file before the process ends by the signal, as Ctrl-C (a
// KeyboardInterrupt, which unwinds the render) already does. The handler is the operating
// system's, not Python's: it acts at once, also in the middle of a chunk or in a render on another
// thread, and Python's own view of its handlers (signal.getsignal) is unchanged. A program that
// handles TERM itself keeps its handler; the default comes back when the last such render ends,
// unless the program has set a handler of its own meanwhile.
#pragma once

namespace plexa::python {

class PartialFilesOnTerm {
 public:
  PartialFilesOnTerm();
  ~PartialFilesOnTerm();
  PartialFilesOnTerm(const PartialFilesOnTerm&) = delete;
  PartialFilesOnTerm& operator=(const PartialFilesOnTerm&) = delete;
};

}  // namespace plexa::python
