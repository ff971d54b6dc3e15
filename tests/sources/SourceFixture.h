// What the tests of the band-limited saw, the random sources and the external sample player
// share: the module fixture and its byte stream for the stream records.
#pragma once

#include "support/ByteStream.h"
#include "support/ModuleFixture.h"

using SourceFixture = ModuleFixture;
