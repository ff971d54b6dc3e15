// Pins the offsets that plugin and host read directly, so a stray edit cannot move them.
#pragma once

#include <cstddef>

#include "abi/KRO_Helpers.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Stops the build when a field that plugin and host both reach directly has moved. The numbers
// hold for 8-byte pointers: the table pointer sits at 0, the base's own fields fill bytes 8 to 23,
// and a derived class's first field starts at 24.
static_assert(offsetof(KRO_Object, classId) == 8);
static_assert(offsetof(KRO_Object, liveTag) == 12);
static_assert(offsetof(KRO_Object, poolSlot) == 16);
static_assert(sizeof(KRO_Object) == 24);

static_assert(offsetof(KRO_Value, type) == 0);
static_assert(offsetof(KRO_Value, reserved) == 4);
static_assert(offsetof(KRO_Value, value) == 8);
static_assert(offsetof(KRO_Value, ownsValue) == 16);
static_assert(sizeof(KRO_Value) == 24);

static_assert(offsetof(KRO_String, bufferSize) == 24);
static_assert(offsetof(KRO_String, length) == 28);
static_assert(offsetof(KRO_String, key) == 32);
static_assert(offsetof(KRO_String, buffer) == 40);

static_assert(offsetof(KRO_Integer, value) == 24);
static_assert(offsetof(KRO_Float, value) == 24);
static_assert(offsetof(KRO_Long, value) == 24);
static_assert(offsetof(KRO_Double, value) == 24);
static_assert(offsetof(KRO_ValueObject, value) == 24);

// The leading word takes byte 24, and the pointer after the two counts is rounded up from 36 to
// 40.
static_assert(offsetof(KRO_FloatArray, maxElements) == 28);
static_assert(offsetof(KRO_FloatArray, numElements) == 32);
static_assert(offsetof(KRO_FloatArray, elements) == 40);
static_assert(offsetof(KRO_IntArray, elements) == 40);
static_assert(offsetof(KRO_StringArray, maxElements) == 24);
static_assert(offsetof(KRO_StringArray, numElements) == 28);
static_assert(offsetof(KRO_StringArray, elements) == 32);
static_assert(offsetof(KRO_ValueArray, elements) == 32);

// size lands at 28 because it reuses the tail padding behind the 4-byte value of KRO_StreamBase.
static_assert(offsetof(KRO_Buffer, size) == 28);
static_assert(offsetof(KRO_Buffer, bytes) == 40);
#pragma GCC diagnostic pop
