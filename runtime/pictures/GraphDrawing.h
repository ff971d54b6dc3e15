// A graph given as DOT text, laid out and drawn by graphviz's `dot` program (left to right as the
// text asks) as SVG or PNG; or the DOT text itself for a .dot file. Written through a temporary
// file like every picture.
//
// `dot` runs as a child process rather than through libgvc in this process: graphviz's text
// layout keeps pango and cairo fonts for the life of the process, which a leak checker cannot
// tell from a leak and which would outlive the cairo caches the other pictures hand back.
#pragma once

#include <string>

namespace plexa::pictures {

// `path` ends in .svg, .png or .dot; on failure says why in *error.
bool drawGraph(const std::string& dot, const std::string& path, std::string* error);

}  // namespace plexa::pictures
