/*
 * Builds the wording of script errors as plain strings and raises nothing itself, so a host can
 * turn the text into its own kind of error. Nearly every text goes through the local format
 * helper, and the words that differ between hosts come in as HostTerms. Messages about an unknown
 * method, class or constant share one path: the name is quoted at a bounded length and followed by
 * near matches from the candidates. The two wholeInt32 overloads are the exception, deciding which
 * numbers pass as 32-bit integers.
 */
#include "lua/ScriptMessages.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "lua/Suggest.h"

namespace plexa::lua {

namespace {

// Declared apart from its definition because GCC takes the attribute on a declaration; with it the
// compiler checks arguments against the format.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The measuring pass uses up ap, so the writing pass needs a copy taken beforehand.
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string text(n > 0 ? size_t(n) : 0, '\0');
  // The size passed counts the terminator, which lands on the string's own closing null. A failed
  // or empty measurement skips this and yields an empty text.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  return text;
}

// An object parameter may name its class; an empty entry falls back to the type's name. The two
// vectors run in parallel, so p must be a valid index in both.
const char* parameterName(const MethodMeta& m, size_t p) {
  return m.parameterClasses[p].empty() ? typeName(m.parameterTypes[p]) : m.parameterClasses[p].c_str();
}

}  // namespace

bool wholeInt32(int64_t v, int32_t* out) {
  // On false, out keeps its old value, here and in the overload for double.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = int32_t(v);
  return true;
}

bool wholeInt32(double v, int32_t* out) {
  // The range is checked before the conversion, which would be undefined for a double that does
  // not fit. Written as a negation, the test also refuses NaN. 3.0 passes as 3, while 2.5 fails
  // the floor comparison.
  if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != std::floor(v)) return false;
  *out = int32_t(v);
  return true;
}

std::string signature(const MethodMeta& m) {
  // The word fills the parentheses in wrongArgumentCount: "expects 0 arguments (none), got 2".
  if (m.parameterTypes.empty()) return "none";
  std::string text;
  for (size_t p = 0; p < m.parameterTypes.size(); ++p) {
    if (p > 0) text += ", ";
    text += parameterName(m, p);
  }
  return text;
}

std::string wrongArgumentCount(const char* cls, const MethodMeta& m, int given) {
  const size_t n = m.parameterTypes.size();
  return format("%s.%s expects %d argument%s (%s), got %d", cls, m.name.c_str(), int(n), n == 1 ? "" : "s",
                signature(m).c_str(), given);
}

std::string tooManyParameters(const char* cls, const MethodMeta& m) {
  return format("%s.%s: too many parameters (%d) to call", cls, m.name.c_str(), int(m.parameterTypes.size()));
}

std::string notAMethodOf(const char* owner, const MethodMeta& m, const char* cls) {
  return format("%s.%s: called on a %s, which has no such method", owner, m.name.c_str(), cls);
}

// The text stops short of the offending value, a form that raiseGot can complete with ", got " and
// a description. The float, class and object variants below do the same.
std::string intArgumentGot(const char* cls, const MethodMeta& m, int argNo) {
  return format("%s.%s: argument %d must be an integer (a whole number within the signed 32-bit range)", cls,
                m.name.c_str(), argNo);
}

std::string floatArgumentGot(const char* cls, const MethodMeta& m, int argNo) {
  return format("%s.%s: argument %d must be a number", cls, m.name.c_str(), argNo);
}

std::string classArgumentGot(const char* cls, const MethodMeta& m, int argNo, const std::string& required) {
  return format("%s.%s: argument %d must be a %s", cls, m.name.c_str(), argNo, required.c_str());
}

std::string objectArgumentGot(const char* cls, const MethodMeta& m, int argNo, const HostTerms& terms) {
  // argNo counts from 1 as the script sees it, so it must lie between 1 and the number of
  // parameters.
  const std::string& required = m.parameterClasses[size_t(argNo - 1)];
  if (!required.empty())
    return format("%s.%s: argument %d must be a %s (a %s string will do)", cls, m.name.c_str(), argNo,
                  required.c_str(), terms.language);
  return format("%s.%s: argument %d must be an object (or %s)", cls, m.name.c_str(), argNo, terms.none);
}

std::string deletedArgument(const char* cls, const MethodMeta& m, int argNo, const std::string& whyGone) {
  return format("%s.%s: argument %d: %s", cls, m.name.c_str(), argNo, whyGone.c_str());
}

std::string inMethod(const char* cls, const MethodMeta& m, const std::string& text) {
  // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
  // stands.
  return format("%s.%s: %s", cls, m.name.c_str(), text.c_str());
}

std::string untransferableParameter(const char* cls, const MethodMeta& m, int argNo) {
  return format("%s.%s: parameter %d has type code %d, which scripts cannot pass", cls, m.name.c_str(), argNo,
                int(m.parameterTypes[size_t(argNo - 1)]));
}

std::string unknownResultType(const char* cls, const MethodMeta& m) {
  return format("%s.%s: result type code %d is unknown", cls, m.name.c_str(), int(m.returnType));
}

std::string deletedText(const char* cls, bool retiredByScript) {
  // The cause is certain in this case alone; otherwise the message lists the possible ones.
  if (retiredByScript) return format("the %s has been deleted by plexa.delete", cls);
  return format(
      "the %s has been deleted (by plexa.delete, or by the plugin together with its owner, such as a wire "
      "removed by disconnect or a port of a deleted module)",
      cls);
}

// A name as a message quotes it: a long one only by its start, so that an error never echoes
// megabytes.
std::string quoted(std::string_view name) {
  constexpr size_t kShown = 48;
  // A name slightly over the limit is still shown whole, since the cut form adds words of its own.
  // 64 characters pass unchanged; a name of 70 shows its first 48 and the count.
  if (name.size() <= kShown + 16) {
    // Appended rather than "'" + std::string(name): GCC 12 at -O3 warns falsely (-Wrestrict) about
    // the insert at the front that operator+ makes of a literal and a temporary.
    std::string text = "'";
    text.append(name);
    text += '\'';
    return text;
  }
  // The precision bounds the read, as a view need not be terminated.
  return format("'%.*s...' (a name of %zu characters)", int(kShown), name.data(), name.size());
}

std::string suggestion(std::string_view name, const std::vector<std::string_view>& candidates) {
  const std::vector<std::string> offered = suggestions(name, candidates);
  // One offer reads "; did you mean 'a'?", two "'a' or 'b'?", three "'a', 'b' or 'c'?". Without
  // offers the result is empty, so callers can append it unconditionally.
  std::string text;
  for (size_t k = 0; k < offered.size(); ++k)
    text += (k == 0 ? "; did you mean '" : k + 1 == offered.size() ? " or '" : ", '") + offered[k] + "'";
  return offered.empty() ? text : text + "?";
}

std::string noMethod(const char* cls, std::string_view name, const std::vector<std::string_view>& candidates) {
  // The temporaries behind c_str() live until the full expression ends, after format has copied
  // them. Near matches are sought for the whole name, not its shortened quotation.
  return format("%s has no method %s%s", cls, quoted(name).c_str(), suggestion(name, candidates).c_str());
}

std::string unknownClass(const char* context, std::string_view name, const ClassCatalog& catalog) {
  std::vector<std::string_view> names;
  for (const ClassMeta& c : catalog.classes()) names.emplace_back(c.name);
  return format("%s: unknown class %s%s", context, quoted(name).c_str(), suggestion(name, names).c_str());
}

std::string alreadyDeleted(const char* context, const char* cls) {
  return format("%s: the %s has already been deleted", context, cls);
}

std::string heldByPlugin(const char* context, const char* cls, const char* holder, const char* owner,
                         const MethodMeta& m) {
  // cls is passed twice, first for the object that cannot be deleted and again for the closing
  // advice; the arguments must keep the order of the placeholders.
  return format(
      "%s: the %s is kept by a %s (%s.%s); give that method another object or nothing first, or leave the %s to "
      "the end of the script",
      context, cls, holder, owner, m.name.c_str(), cls);
}

std::string pluginObjectNotKept(const char* cls, const MethodMeta& m, int argNo, const char* given) {
  return format(
      "%s.%s: argument %d: a %s belongs to the plugin and goes with its owner, but this method keeps what it is "
      "given; it takes objects the script created",
      cls, m.name.c_str(), argNo, given);
}

std::string notCreatedByScript(const char* context, const char* cls) {
  return format(
      "%s: this %s was not created by the script; objects the plugin owns (such as ports and wires) go with "
      "their owner",
      context, cls);
}

std::string indexOutOfRange(int64_t index, uint32_t size) {
  // An empty array has no last index, and size - 1 would wrap around in unsigned arithmetic. For a
  // size of 16 the range reads 0 .. 15.
  if (size == 0) return format("float array index %lld is out of range: the array is empty", (long long)index);
  return format("float array index %lld is out of range 0 .. %d", (long long)index, int(size - 1));
}

std::string unknownConstant(std::string_view name, const ClassCatalog& catalog) {
  std::vector<std::string_view> names;
  for (const ConstantMeta& c : catalog.constants()) names.emplace_back(c.name);
  return format("plexa.const has no constant %s%s", quoted(name).c_str(), suggestion(name, names).c_str());
}

}  // namespace plexa::lua
