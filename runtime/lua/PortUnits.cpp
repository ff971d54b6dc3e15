/*
 * Reads a setting's text as a kind and an amount in base units (Hz, seconds, dB or a bare number),
 * then fits that amount to what the caller wants. portValueOf matches it against the port's unit
 * or runs it backwards through the port's formula, while secondsOf and gainOf accept just the
 * kinds that can be a time or a gain. Failures return false with a message built in layers: the
 * parser says what is wrong with the text, and its caller puts the port or setting in front.
 * portOutside and outsideText work from the port's range notes instead, one computing what becomes
 * of a value, the other wording it.
 */
#include "lua/PortUnits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lua/ClassCatalog.h"

namespace plexa::lua {

namespace {

// What a setting's text says: a quantity of some kind.
enum class Kind { Number, Frequency, Time, Decibels, Choice };

// The amount is already in the kind's base unit, so 2.5kHz and 2500Hz are the same quantity from
// here on; shown keeps the original spelling for error messages.
struct Quantity {
  Kind kind = Kind::Number;
  double amount = 0.0;  // Hz, seconds, dB, the number, or the choice's value
  std::string shown;    // the text as the messages echo it
};

// The result is a view into the caller's text, not a copy, and must not outlive it. The casts to
// unsigned char matter because isspace is undefined for negative char values.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The whole of s as a finite number, or false.
bool numberOf(std::string_view s, double* v) {
  s = trimmed(s);
  if (s.empty() || s.size() > 64) return false;
  // strtod needs a terminated string, which a view does not promise, hence the copy.
  const std::string text(s);
  char* end = nullptr;
  const double x = std::strtod(text.c_str(), &end);
  // The end pointer must reach the end of the text, so 12abc is refused rather than read as 12;
  // isfinite also refuses an overflow such as 1e999.
  if (end != text.c_str() + text.size() || !std::isfinite(x)) return false;
  // No hexadecimal, "inf" or "nan": a setting is a decimal number.
  for (char c : text)
    if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') return false;
  *v = x;
  return true;
}

// "A4", "C#3", "Eb2": the frequency in equal temperament on A4 = 440 Hz.
bool noteOf(std::string_view s, double* hz) {
  if (s.empty()) return false;
  // Semitones above C, indexed from A because the letter is looked up as letter - 'A'. Octave
  // numbers change at C, so A and B lie at the top of their octave.
  static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A .. G
  const char letter = char(std::toupper(static_cast<unsigned char>(s[0])));
  if (letter < 'A' || letter > 'G') return false;
  size_t k = 1;
  int accidental = 0;
  while (k < s.size() && (s[k] == '#' || s[k] == 'b')) accidental += s[k++] == '#' ? 1 : -1;
  std::string_view octave = s.substr(k);
  // At most three characters keep atoi far from overflow; text without an octave, such as Eb, is
  // no note.
  if (octave.empty() || octave.size() > 3) return false;
  size_t digits = octave[0] == '-' ? 1 : 0;
  if (digits == octave.size()) return false;
  for (size_t i = digits; i < octave.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(octave[i]))) return false;
  // The note number is 60 for C4 and 69 for A4. Eb2 gives (2 + 1) * 12 + 4 - 1 = 39, thus 440 *
  // 2^(-30/12), about 77.8 Hz.
  const int number = (std::atoi(std::string(octave).c_str()) + 1) * 12 + kPitchClass[letter - 'A'] + accidental;
  *hz = 440.0 * std::pow(2.0, (number - 69) / 12.0);
  return true;
}

std::string shownNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

const char* kUnitsKnown = "Hz, kHz, a note name such as C4, ms, s, a note value such as 1/8, beats, dB";

// Reads text as a quantity; false with a message on text that is none.
bool quantityOf(std::string_view text, double bpm, const KRO_PortNote* note, Quantity* q, std::string* error) {
  // The readings are tried in a fixed order: named value, plain number, note name, note value,
  // number with unit. Named values come first so that a port's own word wins over a note or number
  // spelled the same. shown is filled before them because the error messages quote it.
  const std::string_view s = trimmed(text);
  // Appended, not "\"" + std::string(...): GCC 12 at -O3 warns of that falsely (-Wrestrict).
  q->shown.assign(1, '"');
  q->shown.append(text.substr(0, 48));
  q->shown += text.size() > 48 ? "...\"" : "\"";
  if (note != nullptr && note->choices != nullptr) {
    // The list ends at an entry whose name is null, and a name must match exactly, capitals
    // included.
    for (const KRO_Choice* c = note->choices; c->name != nullptr; ++c) {
      if (s == c->name) {
        q->kind = Kind::Choice;
        q->amount = c->value;
        return true;
      }
    }
  }
  if (numberOf(s, &q->amount)) {
    q->kind = Kind::Number;
    return true;
  }
  // A word of letters alone, such as a misspelt name, is answered with the list of names instead
  // of a complaint about units. Text with a digit or a space in it goes on to the readings below.
  if (note != nullptr && note->choices != nullptr && !s.empty() &&
      std::isalpha(static_cast<unsigned char>(s[0])) && !noteOf(s, &q->amount)) {
    bool word = true;
    for (char c : s) word = word && std::isalpha(static_cast<unsigned char>(c));
    if (word) {
      std::string names;
      for (const KRO_Choice* c = note->choices; c->name != nullptr; ++c) names += std::string(names.empty() ? "" : ", ") + c->name;
      *error = q->shown + " is none of its named values (" + names + ")";
      return false;
    }
  }
  if (noteOf(s, &q->amount)) {
    q->kind = Kind::Frequency;
    return true;
  }
  // A note value n/m: that fraction of a whole note of four beats, "1/4" one beat.
  if (const size_t slash = s.find('/'); slash != std::string_view::npos) {
    double n = 0, m = 0;
    if (numberOf(s.substr(0, slash), &n) && numberOf(s.substr(slash + 1), &m) && m > 0 && n >= 0) {
      q->kind = Kind::Time;
      // At 120 beats per minute, 1/8 is 4 * 1 / 8 = 0.5 beats, and 0.5 * 60 / 120 = 0.25 s.
      q->amount = 4.0 * n / m * 60.0 / bpm;
      return true;
    }
    *error = q->shown + " is no note value (write one as 1/8 or 3/16)";
    return false;
  }
  // A number and a unit after it.
  size_t split = s.size();
  while (split > 0 && (std::isalpha(static_cast<unsigned char>(s[split - 1])) || s[split - 1] == ' ')) --split;
  // The backward scan stopped after the last character that is neither letter nor space, so "2.5
  // kHz" splits into 2.5 and khz, and 1e3Hz keeps its exponent with the number.
  const std::string unit = lower(trimmed(s.substr(split)));
  double x = 0;
  if (split == 0 || !numberOf(s.substr(0, split), &x)) {
    *error = q->shown + " is no number with a unit (it takes " + kUnitsKnown +
             (note != nullptr && note->choices != nullptr ? ", or a named value" : "") + ")";
    return false;
  }
  if (unit == "hz") {
    q->kind = Kind::Frequency, q->amount = x;
  } else if (unit == "khz") {
    q->kind = Kind::Frequency, q->amount = x * 1000.0;
  } else if (unit == "ms") {
    q->kind = Kind::Time, q->amount = x / 1000.0;
  } else if (unit == "s") {
    q->kind = Kind::Time, q->amount = x;
  } else if (unit == "beat" || unit == "beats") {
    q->kind = Kind::Time, q->amount = x * 60.0 / bpm;
  } else if (unit == "db") {
    q->kind = Kind::Decibels, q->amount = x;
  } else {
    *error = q->shown + ": unknown unit '" + std::string(trimmed(s.substr(split))) + "' (units: " + kUnitsKnown + ")";
    return false;
  }
  return true;
}

// A unit may be null, which matches nothing. The comparison is case-sensitive, unlike that of the
// units in a setting's text.
bool unitIs(const char* unit, const char* name) { return unit != nullptr && std::string_view(unit) == name; }

// The port value at which the formula gives y, or false when it never does.
bool invert(const KRO_Formula& f, double y, double mixRate, double* v, double* lowest, double* highest) {
  // v is written just before a true return, so a refused quantity leaves it untouched.
  switch (f.form) {
    case KRO_FORMULA_LINEAR:
      // Here y = a * v + b, and a flat line has no inverse.
      if (f.a == 0.0) return false;
      *v = (y - f.b) / f.a;
      return true;
    case KRO_FORMULA_RATE:
      *lowest = f.a * f.b * mixRate;
      *highest = HUGE_VAL;
      // Here y = a * mixRate * v, with b as the lowest port value. With a = 0.5 at 48000 Hz, a y
      // of 1200 comes from 1200 / 24000 = 0.05.
      if (f.a * mixRate <= 0.0 || y < *lowest) return false;
      *v = y / (f.a * mixRate);
      return true;
    case KRO_FORMULA_EXP:
      *lowest = std::exp(f.a * f.c + f.b);
      *highest = HUGE_VAL;
      // Here y = exp(a * v + b), with c as the lowest port value. The negated comparison also
      // refuses a NaN.
      if (f.a <= 0.0 || !(y >= *lowest)) return false;
      *v = (std::log(y) - f.b) / f.a;
      return true;
    case KRO_FORMULA_TABLE: {
      if (f.points == nullptr || f.numPoints < 2) return false;
      // A nonzero a is the mix rate the table's y values belong to, and they grow with the actual
      // one: with a = 44100, a y of 1000 counts as 2000 at 88200 Hz.
      const double scale = f.a != 0.0 ? mixRate / f.a : 1.0;
      auto x = [&](uint32_t k) { return f.points[2 * k]; };
      auto yk = [&](uint32_t k) { return f.points[2 * k + 1] * scale; };
      const uint32_t last = f.numPoints - 1;
      // A table may turn over at its end (a quantity that tops out): the first rise through y.
      *lowest = yk(0), *highest = yk(0);
      for (uint32_t k = 1; k <= last; ++k) *lowest = std::min(*lowest, yk(k)), *highest = std::max(*highest, yk(k));
      if (!(y >= *lowest && y <= *highest)) return false;
      if (y == yk(0)) {
        *v = x(0);
        return true;
      }
      for (uint32_t k = 1; k <= last; ++k) {
        // Falling and level steps fail this test, which also keeps the divisor below from being
        // zero. Between (0, 100) and (1, 300), a y of 200 gives 0 + 1 * 100 / 200 = 0.5.
        if (y > yk(k - 1) && y <= yk(k)) {
          *v = x(k - 1) + (x(k) - x(k - 1)) * (y - yk(k - 1)) / (yk(k) - yk(k - 1));
          return true;
        }
      }
      *v = x(last);
      return true;
    }
    default: return false;
  }
}

std::string portName(const char* className, const KRO_InputRow& row) {
  return std::string("'") + (row.name != nullptr ? row.name : "") + "' of the " + className;
}

std::string unitWords(const KRO_PortNote& n) {
  if (n.unit == nullptr) return "a plain number";
  return std::string("its unit: ") + n.unit;
}

}  // namespace

bool portValueOf(const char* className, const KRO_InputRow& row, std::string_view text, double mixRate, double bpm,
                 double* value, std::string* error) {
  const KRO_PortNote& n = row.note;
  Quantity q;
  if (!quantityOf(text, bpm, &n, &q, error)) {
    *error = portName(className, row) + ": " + *error;
    return false;
  }
  const KRO_Formula& f = n.formula;
  // Answers false so that a case can return it directly.
  auto refuse = [&](const char* what) {
    *error = portName(className, row) + " takes no " + what + " (" + unitWords(n) +
             (n.choices != nullptr ? "; or a named value" : "") + "), got " + q.shown;
    return false;
  };
  // The reach that invert reports at this mix rate goes into the message; an unlimited upper end
  // reads as "up".
  auto throughFormula = [&](double y, const char* unit) {
    double lowest = 0, highest = 0;
    if (!invert(f, y, mixRate, value, &lowest, &highest)) {
      *error = portName(className, row) + ": " + q.shown + " is beyond what it reaches at a mix rate of " +
               shownNumber(mixRate) + " Hz (" + shownNumber(lowest) + " .. " +
               (std::isinf(highest) ? std::string("up") : shownNumber(highest)) + " " + unit + ")";
      return false;
    }
    return true;
  };
  switch (q.kind) {
    case Kind::Number:
    // Taken as written, without a look at the port's range: portOutside tells what becomes of an
    // outlying value.
    case Kind::Choice: *value = q.amount; return true;
    case Kind::Frequency:
      // The formula's unit is asked first: such a port takes the control value that results in
      // this frequency. Without a formula, the port's own unit must be Hz and the amount passes
      // unchanged.
      if (unitIs(f.unit, "Hz")) return throughFormula(q.amount, "Hz");
      if (f.form == KRO_FORMULA_NONE && unitIs(n.unit, "Hz")) {
        *value = q.amount;
        return true;
      }
      return refuse("frequency");
    case Kind::Time:
      if (unitIs(f.unit, "s")) return throughFormula(q.amount, "s");
      if (f.form == KRO_FORMULA_NONE && unitIs(n.unit, "s")) {
        *value = q.amount;
        return true;
      }
      // Amounts are in seconds, so a quarter of a second becomes 250.
      if (f.form == KRO_FORMULA_NONE && unitIs(n.unit, "ms")) {
        *value = q.amount * 1000.0;
        return true;
      }
      return refuse("time");
    case Kind::Decibels:
      // Decibels of amplitude: 0dB gives 1 and -6dB gives 10^(-0.3), about 0.501.
      if (unitIs(n.unit, "factor")) {
        *value = std::pow(10.0, q.amount / 20.0);
        return true;
      }
      if (unitIs(n.unit, "dB")) {
        *value = q.amount;
        return true;
      }
      return refuse("decibels");
  }
  return false;
}

bool secondsOf(std::string_view text, double bpm, const char* what, double* seconds, std::string* error) {
  Quantity q;
  if (!quantityOf(text, bpm, nullptr, &q, error)) {
    *error = std::string(what) + ": " + *error;
    return false;
  }
  // A bare number counts as seconds, so 0.25 and 250ms agree.
  if (q.kind != Kind::Time && q.kind != Kind::Number) {
    *error = std::string(what) + " is a time (seconds, \"250ms\", \"1.5s\", \"1/8\"), got " + q.shown;
    return false;
  }
  *seconds = q.amount;
  return true;
}

bool gainOf(std::string_view text, const char* what, double* gain, std::string* error) {
  Quantity q;
  // The parser wants a tempo, but its value has no effect on a gain: text that uses it yields a
  // time, which is refused below.
  if (!quantityOf(text, 120.0, nullptr, &q, error)) {
    *error = std::string(what) + ": " + *error;
    return false;
  }
  if (q.kind == Kind::Number) *gain = q.amount;
  else if (q.kind == Kind::Decibels) *gain = std::pow(10.0, q.amount / 20.0);
  else {
    *error = std::string(what) + " is a gain (a factor, or decibels such as \"-6dB\"), got " + q.shown;
    return false;
  }
  return true;
}

namespace {

// The limits at a mix rate.
double limitAt(const KRO_Outside& o, double x, double mixRate) {
  // Limits stay as noted unless there is a reference rate and a direction. A positive scales makes
  // them grow with the mix rate, a negative one shrink: 20000 noted at 44100 Hz becomes 40000 or
  // 10000 at 88200 Hz.
  if (o.rate <= 0.0 || o.scales == 0 || !(mixRate > 0.0)) return x;
  return o.scales > 0 ? x * mixRate / o.rate : x * o.rate / mixRate;
}

}  // namespace

bool portOutside(const KRO_InputRow& row, double v, double mixRate, double* becomes, const char** how) {
  const KRO_Outside& o = row.note.outside;
  *becomes = v;
  // From here on, how is set for the kinds that can change a value; on a false return it may be
  // unset, so read it only after true.
  if (!std::isfinite(v)) return false;
  const double low = limitAt(o, o.low, mixRate), high = limitAt(o, o.high, mixRate);
  if (o.kind == KRO_OUTSIDE_CLAMPED) {
    *how = "clamps";
    if (v < low) *becomes = low;
    if (v > high) *becomes = high;
  } else if (o.kind == KRO_OUTSIDE_DROPPED) {
    *how = "replaces";
    // Both ends count as outside here. A v that already equals the replacement is reported as
    // unchanged.
    if (!(v > low && v < high)) *becomes = o.instead;
  } else if (o.kind == KRO_OUTSIDE_WRAPPED && high > low) {
    *how = "wraps";
    if (v < low || v >= high) {
      // The range includes low and excludes high. For 0 .. 1, 2.25 becomes 0.25, -0.25 becomes
      // 0.75 and 1 becomes 0.
      const double w = high - low;
      *becomes = v - std::floor((v - low) / w) * w;
    }
  }
  return *becomes != v;
}

std::string outsideText(const KRO_InputRow& row) {
  const KRO_Outside& o = row.note.outside;
  auto limit = [](double x) { return shownNumber(x); };
  std::string s;
  switch (o.kind) {
    case KRO_OUTSIDE_ACCEPTED: s = "beyond its range: taken as it is"; break;
    case KRO_OUTSIDE_CLAMPED:
      // An infinite end is no limit, so the text names just the other one.
      if (std::isinf(o.low)) s = "above " + limit(o.high) + ": clamped to " + limit(o.high);
      else if (std::isinf(o.high)) s = "below " + limit(o.low) + ": clamped to " + limit(o.low);
      else s = "outside " + limit(o.low) + " .. " + limit(o.high) + ": clamped";
      if (std::isinf(o.low) || std::isinf(o.high)) s += ", otherwise taken as it is";
      break;
    case KRO_OUTSIDE_DROPPED:
      s = "outside " + limit(o.low) + " .. " + limit(o.high) + " (ends excluded): taken as " + limit(o.instead);
      break;
    case KRO_OUTSIDE_WRAPPED: s = "outside " + limit(o.low) + " .. " + limit(o.high) + ": wrapped around"; break;
    default: return "";
  }
  // The limits above are printed as noted, not scaled as in portOutside, so the text names the
  // rate they hold for.
  if (o.rate > 0.0 && o.scales != 0) s += " at a mix rate of " + limit(o.rate) + " Hz";
  if (o.note != nullptr) s += std::string(" (") + o.note + ")";
  return s;
}

}  // namespace plexa::lua
