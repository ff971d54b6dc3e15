/*
 * Provides the float-phase template members that the header's extern declaration promises to its
 * includers.
 */
#include "sources/OscPulsePureOversampleKernel.h"

template class OscPhaseKernel<OscPulsePureOversampleKernel, float>;
