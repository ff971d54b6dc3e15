# Turns prelude.lua into a header holding it as one string, so the binary carries its prelude.
# Usage: cmake -DINPUT=prelude.lua -DOUTPUT=plexa_prelude.h -P EmbedPrelude.cmake
file(READ "${INPUT}" text)
string(FIND "${text}" ")PLEXA_PRELUDE\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "prelude.lua contains the header's closing delimiter")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from runtime/lua/prelude.lua by EmbedPrelude.cmake; do not edit.\n#pragma once\n\ninline constexpr char kPrelude[] = R\"PLEXA_PRELUDE(${text})PLEXA_PRELUDE\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
