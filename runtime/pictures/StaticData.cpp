/*
 * Drops cairo's caches first, as they can hold fontconfig objects, then shuts fontconfig down.
 */
#include "pictures/StaticData.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace plexa::pictures {

void releaseStaticData() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace plexa::pictures
