/*
 * Emits the kernel template's code once, as the header's extern declaration expects.
 */
#include "sources/OscTriPureKernel.h"

template class OscPhaseKernel<OscTriPureKernel, double>;
