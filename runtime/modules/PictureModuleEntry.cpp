// The entry point of libplexa_pictures.so: its table for the host (see PictureModule.h).
#include <new>

#include "lua/LuaSupport.h"
#include "modules/PictureModule.h"
#include "pictures/RenderPicture.h"
#include "pictures/StaticData.h"

namespace {

// Nothrow covers the allocation of the object itself: that failure gives null, while an exception
// from the constructor would still pass through.
plexa::pictures::RenderPlot* newRenderPicture(uint64_t totalFrames, double mixRate) {
  return new (std::nothrow) plexa::pictures::RenderPicture(totalFrames, mixRate);
}

// Filled by position, so a field added to PictureModule needs its function at the same place here.
constexpr plexa::modules::PictureModule kPictures = {
    &plexa::lua::installPictures,
    &plexa::lua::checkPicturePath,
    &newRenderPicture,
    &plexa::lua::pushRenderLayout,
    &plexa::pictures::releaseStaticData,
};

}  // namespace

// The name must stay the one in PictureModule::kEntry, unmangled and exported.
extern "C" __attribute__((visibility("default"))) const void* plexa_pictures_module() { return &kPictures; }
