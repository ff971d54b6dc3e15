/*
 * Emits the block loop around the 16-sub-step shape, matching the header's extern declaration.
 */
#include "sources/OscSawPureOversampleKernel.h"

template class OscPhaseKernel<OscSawPureOversampleKernel, double>;
