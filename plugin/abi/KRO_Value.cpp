/*
 * Stores a tagged value and converts it in place from one type to another. Ownership drives the
 * order of work: `type`, `ownsValue` and the pointer together tell release whether to delete an
 * object, so it has to run before they are overwritten. The safeInit methods do this and then call
 * the plain init ones. typecast picks between the two families by whether the old content can own
 * an object.
 */
#include "abi/KRO_Value.h"

#include "abi/KRO_Helpers.h"
#include "dsp/Numeric.h"

// OBJECT and STRING are the two highest type codes, so one comparison covers both. The fields are
// not cleared, so the value must be overwritten before release can run again.
void KRO_Value::release() {
  if (type >= OBJECT && ownsValue != 0 && value.o != nullptr) kro_host->hostDeleteObject(value.o);
}

KRO_Value& KRO_Value::operator=(KRO_Value* other) {
  type = other->type;
  value = other->value;
  ownsValue = other->ownsValue;
  // The source keeps its type and pointer but only as a borrower, so the object is not deleted
  // twice.
  other->ownsValue = 0;
  return *this;
}

void KRO_Value::initVoid() {
  type = VOID;
  value.o = nullptr;
  ownsValue = 0;
}
void KRO_Value::initInt(int32_t v) {
  type = INT;
  // Clears the whole eight-byte union first, because the integer fills only four of them.
  value.o = nullptr;
  value.i = v;
  ownsValue = 0;
}
void KRO_Value::initFloat(float v) {
  type = FLOAT;
  value.o = nullptr;
  value.f = v;
  ownsValue = 0;
}
void KRO_Value::initString(KRO_String* s, uint32_t owns) {
  type = STRING;
  value.s = s;
  ownsValue = owns;
}
void KRO_Value::initObject(KRO_Object* o, uint32_t owns) {
  type = OBJECT;
  value.o = o;
  ownsValue = owns;
}
void KRO_Value::initEmptyString() {
  type = STRING;
  ownsValue = 1;
  value.o = kro_host->hostNewPooledObject(KRO_CLASS_STRING, 0);
}
// Unlike most init methods, this one releases the old content. The value owns a new string filled
// from `s`, and `s` itself stays with its owner.
void KRO_Value::initNewString(KRO_String* s) {
  release();
  type = STRING;
  ownsValue = 1;
  value.o = kro_host->hostNewObject(KRO_CLASS_STRING);
  if (value.o != nullptr) value.o->kroCopy(s);
}
void KRO_Value::initNull() {
  release();
  type = OBJECT;
  value.o = nullptr;
  ownsValue = 0;
}

void KRO_Value::safeInitInt(int32_t v) {
  release();
  initInt(v);
}
void KRO_Value::safeInitFloat(float v) {
  release();
  initFloat(v);
}
void KRO_Value::safeInitString(KRO_String* s, uint32_t owns) {
  release();
  initString(s, owns);
}
void KRO_Value::safeInitObject(KRO_Object* o, uint32_t owns) {
  release();
  initObject(o, owns);
}

// Leaves type and pointer in place, so it suits a value that is about to be overwritten; unset
// also turns it into a void.
void KRO_Value::unsetFast() { release(); }
void KRO_Value::unset() {
  release();
  initVoid();
}

namespace {
// Scans an object or string value; a scan that stores nothing leaves 0.
int32_t scanInt(KRO_Object* o) {
  int32_t v = 0;
  o->kroScanI(&v);
  return v;
}
float scanFloat(KRO_Object* o) {
  float v = 0.0f;
  o->kroScanF32(&v);
  return v;
}
}  // namespace

void KRO_Value::typecast(uint32_t target) {
  switch (target) {
    case INT:
      switch (type) {
        case INT: break;
        case FLOAT: initInt(kroTruncate(value.f)); break;
        case OBJECT:
          if (value.o == nullptr) initInt(0);
          else safeInitInt(scanInt(value.o));
          break;
        case STRING:
          if (value.o == nullptr) safeInitInt(0);
          else safeInitInt(kroTruncate(scanFloat(value.o)));
          break;
        default: initInt(0); break;
      }
      break;
    case FLOAT:
      switch (type) {
        // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
        case INT: initFloat(float(value.i)); break;
        case FLOAT: break;
        case OBJECT:
        case STRING:
          if (value.o == nullptr) safeInitFloat(0.0f);
          else safeInitFloat(scanFloat(value.o));
          break;
        default: initFloat(0.0f); break;
      }
      break;
    case OBJECT:
      switch (type) {
        case INT: {
          const int32_t v = value.i;
          auto* box = static_cast<KRO_Integer*>(kro_host->hostNewPooledObject(KRO_CLASS_INTEGER, 0));
          if (box != nullptr) box->value = v;
          // A plain init is enough, since a number owns nothing. If the host returned no box, the
          // value is a null object, which release skips.
          initObject(box, 1);
          break;
        }
        case FLOAT: {
          const float v = value.f;
          auto* box = static_cast<KRO_Float*>(kro_host->hostNewPooledObject(KRO_CLASS_FLOAT, 0));
          if (box != nullptr) box->value = v;
          initObject(box, 1);
          break;
        }
        case OBJECT:
        // A string already is an object, so it keeps its STRING tag and its ownership.
        case STRING: break;
        default: initObject(nullptr, 0); break;
      }
      break;
    case STRING:
      switch (type) {
        case INT: {
          const int32_t v = value.i;
          auto* s = static_cast<KRO_String*>(kro_host->hostNewPooledObject(KRO_CLASS_INTSTRING, 0));
          // printf writes only into a buffer the string already owns, so the text appears only if
          // the pooled object comes with one.
          if (s != nullptr) s->printf("%i", v);
          initString(s, 1);
          break;
        }
        case FLOAT: {
          const double v = value.f;
          auto* s = static_cast<KRO_String*>(kro_host->hostNewPooledObject(KRO_CLASS_FLOATSTRING, 0));
          // %g keeps six significant digits, so 1234567 becomes "1.23457e+06".
          if (s != nullptr) s->printf("%g", v);
          initString(s, 1);
          break;
        }
        case OBJECT:
          if (value.o != nullptr && value.o->liveTag == KRO_LIVE_TAG) {
            if (value.o->classId == KRO_CLASS_STRING) break;  // already a string: left as type 3
            auto* s = static_cast<KRO_String*>(kro_host->hostNewPooledObject(KRO_CLASS_STRING, 0));
            if (s != nullptr) value.o->kroToString(s);
            // Comes after kroToString, because it may delete the object being rendered.
            safeInitString(s, 1);
          } else {
            // Null or dead: the old pointer is not touched, let alone released.
            initString(static_cast<KRO_String*>(kro_host->hostNewPooledObject(KRO_CLASS_STRING, 0)), 1);
          }
          break;
        case STRING: break;
        default: initEmptyString(); break;
      }
      break;
    default:
      // A target of VOID, or an unknown code, releases the content and leaves a void.
      unset();
      break;
  }
}
