/*
 * Registers the output class for scripts, with no methods or constants of its own.
 */
#include "graph/SyOutput.h"

PLEXA_CLASS_INFO(SyOutput, plexa::methodTable(), plexa::constantTable())
