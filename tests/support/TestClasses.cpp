/*
 * Ties script names to the test classes' member functions and constants, each table listing just
 * what its own class adds.
 */
#include "support/TestClasses.h"

// The results cover void, int, float, object and unsigned; self and count leave the call counter
// alone, so reading it does not change it.
PLEXA_CLASS_INFO(TestGadget,
                 plexa::methodTable(plexa::method<&TestGadget::setNumInputs>("setNumInputs"),
                                    plexa::method<&TestGadget::setNumOutputs>("setNumOutputs"),
                                    plexa::method<&TestGadget::nameLength>("nameLength"),
                                    plexa::method<&TestGadget::half>("half"),
                                    plexa::method<&TestGadget::self>("self"),
                                    plexa::method<&TestGadget::count>("count")),
                 plexa::constantTable(plexa::Constant{"TESTGADGET_MAX", 48},
                                      plexa::Constant{"TESTGADGET_MIN", -3}))

PLEXA_CLASS_INFO(TestGadgetChild, plexa::methodTable(plexa::method<&TestGadgetChild::poke>("poke")),
                 plexa::constantTable())
PLEXA_CLASS_INFO(TestGadgetGrandChild, plexa::methodTable(), plexa::constantTable())
