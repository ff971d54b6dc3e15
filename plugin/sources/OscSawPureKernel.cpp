/*
 * Instantiates the double-phase template once; out-of-line calls to its members link against this.
 */
#include "sources/OscSawPureKernel.h"

template class OscPhaseKernel<OscSawPureKernel, double>;
