// A graph given as DOT text, laid out by graphviz (dot, left to right as the text asks) and
// written as SVG or PNG; or the DOT text itself for a .dot file. Written through a temporary file
// like every picture.
#pragma once

#include <string>

namespace plexa::pictures {

// `path` ends in .svg, .png or .dot; on failure says why in *error.
bool drawGraph(const std::string& dot, const std::string& path, std::string* error);

}  // namespace plexa::pictures
