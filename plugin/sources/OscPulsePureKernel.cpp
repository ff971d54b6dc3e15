/*
 * Holds the pulse template's one explicit instantiation, which the header declares extern.
 */
#include "sources/OscPulsePureKernel.h"

template class OscPhaseKernel<OscPulsePureKernel, float>;
