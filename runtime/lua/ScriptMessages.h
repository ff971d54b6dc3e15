// What a scripting host tells a script that called the plugin wrongly, and the rules by which a
// script's numbers become the plugin's cells. Both hosts (Lua and Python) build their errors from
// these texts, so a mistake reads the same in either language; only the words for the host's own
// values differ (nil or None, a Lua or a Python string).
//
// Messages that end where the offending value would be described (the "...Got" ones) are
// completed by the host with ", got " and its own description of the value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lua/ClassCatalog.h"

namespace plexa::lua {

// The host's words for its own values.
struct HostTerms {
  const char* language;  // "Lua", "Python"
  const char* none;      // "nil", "None"
};

// --- conversions ------------------------------------------------------------------------------------

// An int parameter takes a whole number within the signed 32-bit range, given as an integer or as
// a float with an integral value; anything else is refused.
bool wholeInt32(int64_t v, int32_t* out);
bool wholeInt32(double v, int32_t* out);

// --- method calls -----------------------------------------------------------------------------------

// "int, object" for a method's parameters; "none" when it takes none.
std::string signature(const MethodMeta& m);
// "Cls.name expects 2 arguments (object, int), got 1"
std::string wrongArgumentCount(const char* cls, const MethodMeta& m, int given);
std::string tooManyParameters(const char* cls, const MethodMeta& m);
// "Owner.name: called on a Cls, which has no such method"
std::string notAMethodOf(const char* owner, const MethodMeta& m, const char* cls);
// "Cls.name: argument N must be an integer (...)" and friends, to be completed with ", got ...".
std::string intArgumentGot(const char* cls, const MethodMeta& m, int argNo);
std::string floatArgumentGot(const char* cls, const MethodMeta& m, int argNo);
std::string classArgumentGot(const char* cls, const MethodMeta& m, int argNo, const std::string& required);
// The same for a value that is no object at all: a string would have done for a class parameter.
std::string objectArgumentGot(const char* cls, const MethodMeta& m, int argNo, const HostTerms& terms);
// "Cls.name: argument N: <why the object is gone>"
std::string deletedArgument(const char* cls, const MethodMeta& m, int argNo, const std::string& whyGone);
// "Cls.name: <text>", for a call on an object that is gone.
std::string inMethod(const char* cls, const MethodMeta& m, const std::string& text);
std::string untransferableParameter(const char* cls, const MethodMeta& m, int argNo);
std::string unknownResultType(const char* cls, const MethodMeta& m);

// --- objects ----------------------------------------------------------------------------------------

// Why a handle's object is gone: deleted by the script (a retired float array), or gone some other
// way (by plexa.delete, or with its owner).
std::string deletedText(const char* cls, bool retiredByScript);
// "'name'", or for a long name its start and its length.
std::string quoted(std::string_view name);
// "; did you mean 'x'?" (or 'x', 'y' or 'z' for names that start with what was typed), or "".
std::string suggestion(std::string_view name, const std::vector<std::string_view>& candidates);
// "Cls has no method 'x'; did you mean 'y'?"
std::string noMethod(const char* cls, std::string_view name, const std::vector<std::string_view>& candidates);
// "plexa.new: unknown class 'x'; did you mean 'y'?"
std::string unknownClass(const char* context, std::string_view name, const ClassCatalog& catalog);
std::string alreadyDeleted(const char* context, const char* cls);
std::string notCreatedByScript(const char* context, const char* cls);
// "plexa.delete: the Cls is kept by a Holder (Owner.method) ..."
std::string heldByPlugin(const char* context, const char* cls, const char* holder, const char* owner,
                         const MethodMeta& m);
// "Cls.name: argument N: a SyConnection belongs to the plugin ..."
std::string pluginObjectNotKept(const char* cls, const MethodMeta& m, int argNo, const char* given);

// --- float arrays and constants ---------------------------------------------------------------------

inline constexpr char kIndexMustBeIntegerGot[] = "float array index must be an integer";
inline constexpr char kElementsAreNumbersGot[] = "float array elements are numbers";
// "float array index 4 is out of range 0 .. 3" (or "...: the array is empty").
std::string indexOutOfRange(int64_t index, uint32_t size);
std::string unknownConstant(std::string_view name, const ClassCatalog& catalog);
inline constexpr char kConstantsReadOnly[] = "plexa.const is read-only";

}  // namespace plexa::lua
