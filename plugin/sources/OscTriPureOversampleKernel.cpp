/*
 * Supplies the explicit instantiation that spares the header's includers their own.
 */
#include "sources/OscTriPureOversampleKernel.h"

template class OscPhaseKernel<OscTriPureOversampleKernel, double>;
