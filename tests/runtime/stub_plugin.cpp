// A library with only one of the two entry points. The loader must not start a plugin it could
// not end, so this KRO_Init ends the process if it is ever called.
#include <cstdlib>

#define STUB_API extern "C" __attribute__((visibility("default")))

#ifdef STUB_WITH_INIT
STUB_API void KRO_Init(void*) { std::abort(); }
#endif

#ifdef STUB_WITH_EXIT
STUB_API void KRO_Exit(void*) {}
#endif
