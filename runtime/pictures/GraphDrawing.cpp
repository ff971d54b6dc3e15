#include "pictures/GraphDrawing.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <cstdio>

#include "pictures/PictureFile.h"

namespace plexa::pictures {

bool drawGraph(const std::string& dot, const std::string& path, std::string* error) {
  PictureFormat format;
  if (!pictureFormatFromPath(path, true, &format)) {
    *error = "cannot tell the picture format of '" + path + "' from its name (use .svg, .png or .dot)";
    return false;
  }
  PictureFile file;
  if (!file.open(path, error)) return false;
  if (format == PictureFormat::Dot) {
    if (std::fwrite(dot.data(), 1, dot.size(), file.stream()) != dot.size()) {
      *error = "cannot write the picture to '" + path + "'";
      return false;
    }
    return file.commit(error);
  }
  GVC_t* gvc = gvContext();
  Agraph_t* g = gvc != nullptr ? agmemread(dot.c_str()) : nullptr;
  bool ok = g != nullptr && gvLayout(gvc, g, "dot") == 0;
  if (ok) {
    ok = gvRender(gvc, g, format == PictureFormat::Svg ? "svg" : "png:cairo", file.stream()) == 0;
    gvFreeLayout(gvc, g);
  }
  if (g != nullptr) agclose(g);
  if (gvc != nullptr) gvFreeContext(gvc);
  if (!ok) {
    *error = "graphviz could not lay out or draw the patch for '" + path + "'";
    return false;
  }
  return file.commit(error);
}

}  // namespace plexa::pictures
