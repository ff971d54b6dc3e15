// Settings written in units ("1000Hz", "2.5kHz", "250ms", "1.5s", "1/8", "-6dB", "C4", or a named
// value such as "highpass") turned into the number a port takes, through the port's own notes:
// its unit, its named values and its formula, inverted. Both hosts call this one place, so a
// setting means the same from Lua, from Python and on the command line. Nothing here knows a
// particular class.
#pragma once

#include <string>
#include <string_view>

#include "abi/KRO_Notes.h"

namespace plexa::lua {

// The value that `text` stands for on the input `row` of a class named `className`, for a module
// at `mixRate` and a tempo of `bpm` beats per minute. False, with a message naming the port, for
// text that is no setting (an unknown unit, a unit the port does not take, a quantity beyond
// what the port's formula reaches).
bool portValueOf(const char* className, const KRO_InputRow& row, std::string_view text, double mixRate,
                 double bpm, double* value, std::string* error);

// A length of time in seconds: a number of seconds, "250ms", "1.5s", a note value "1/8" (an
// eighth of a whole note of four beats) or "2 beats", at `bpm`. False, with a message that starts
// with `what`, otherwise.
bool secondsOf(std::string_view text, double bpm, const char* what, double* seconds, std::string* error);

// A gain factor: a number, or "-6dB".
bool gainOf(std::string_view text, const char* what, double* gain, std::string* error);

// What a module of the class at `mixRate` makes of value v on the input: v itself when it takes
// it as it is, else the value it uses; *how says "clamps" or "wraps". True when v changes.
bool portOutside(const KRO_InputRow& row, double v, double mixRate, double* becomes, const char** how);

// The words a class page says of the values outside an input's range, or null when unstated.
std::string outsideText(const KRO_InputRow& row);

}  // namespace plexa::lua
