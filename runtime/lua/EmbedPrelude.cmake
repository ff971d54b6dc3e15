# Turns the prelude's Lua files into a header holding each as one string, so the binary carries
# its prelude. The parts run in the order given, each as a chunk of its own (so each has its own
# locals), and all see the same `plexa` table.
# Usage: cmake "-DINPUTS=a.lua|b.lua" -DOUTPUT=plexa_prelude.h -P EmbedPrelude.cmake
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(body "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" text)
  string(FIND "${text}" ")PLEXA_PRELUDE\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} contains the header's closing delimiter")
  endif()
  get_filename_component(name "${input}" NAME_WE)
  string(APPEND body "    {\"${name}\", R\"PLEXA_PRELUDE(${text})PLEXA_PRELUDE\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the prelude's Lua files by EmbedPrelude.cmake; do not edit.\n#pragma once\n\nstruct PreludePart {\n  const char* name;\n  const char* text;\n};\n\ninline constexpr PreludePart kPreludeParts[] = {\n${body}};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
