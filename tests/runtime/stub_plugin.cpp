// A library with only one of the two entry points. Its KRO_Init leaves a trace in the host, so a
// test sees whether the loader called it.
#include "host/KRO_Host.h"

#ifdef STUB_WITH_INIT
extern "C" KRO_API void KRO_Init(KRO_Host* host) { host->hostRegisterExceptionType("StubInitRan"); }
#endif

#ifdef STUB_WITH_EXIT
extern "C" KRO_API void KRO_Exit(KRO_Host* host) { host->hostExitEnd(0); }
#endif
