// What libplexa_pictures.so offers the host: pictures drawn with cairo and libpng, spectra by FFTW,
// and their Lua functions. Loaded by the first picture a command or script asks for.
#pragma once

#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "pictures/RenderPlot.h"

namespace plexa::lua {
class LuaBinding;
}

namespace plexa::modules {

struct PictureModule {
  static constexpr char kFile[] = "libplexa_pictures.so";
  static constexpr char kEntry[] = "plexa_pictures_module";
  static constexpr char kWhat[] = "pictures";
  // The Lua functions it adds to the plexa table. Each is in the table from the start and loads
  // the module when first called (a name missing here is absent until then).
  static constexpr const char* kFunctions[] = {"_drawgraph", "_chart", "_response", "_checkpicture"};

  // Adds the functions to the table on top of the stack.
  void (*install)(lua_State* L, lua::LuaBinding* binding);
  // Raises an error naming `context` unless a picture can be written to `path`.
  void (*checkPicturePath)(lua_State* L, const char* context, const char* path, bool allowDot);
  // The picture of a render of totalFrames at mixRate; the caller deletes it. Null without memory.
  pictures::RenderPlot* (*newRenderPicture)(uint64_t totalFrames, double mixRate);
  // The layout of a render's picture as a table (see RenderPlot.h for what it means).
  void (*pushRenderLayout)(lua_State* L, const pictures::RenderPlot::Layout& layout);
  // What cairo and fontconfig keep until the process ends, released (for leak checkers).
  void (*releaseStaticData)();
};

}  // namespace plexa::modules
