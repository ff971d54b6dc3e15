// The reference scripting host: a real KRO_Host with its is-a matrix, its built-in classes
// (boxes, strings, arrays, the memory stream, records), the classes a plugin registers, object
// creation by class identifier (plain and pooled), deletion, a registry of live objects with
// serial numbers, the console and the start and end handshake.
//
// Built-in classes keep their fixed identifiers; registered classes get free ones from
// kFirstRegisteredId on. Start-up only records what a plugin registers: the host creates no
// plugin object of its own accord. When the plugin ends the exchange (hostExitEnd) its templates
// are gone, so its classes are forgotten and their identifiers are free again.
//
// Pools: the boxes and strings (4, 5, 10, 11, 12, 36, 37) and every registered class of flag 2
// that can be pooled (the classes whose instances the plugin creates itself, such as
// connections). Other requests for a pooled object get a plain one. The pool hint is not used.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ObjectPool.h"
#include "ObjectRegistry.h"
#include "abi/KRO_Host.h"
#include "abi/KRO_Notes.h"
#include "abi/KRO_Object.h"

namespace plexa::runtime {

class ReferenceHost : public KRO_Host {
 public:
  static constexpr uint32_t kFirstRegisteredId = 64;
  static constexpr uint32_t kNumClassIds = 256;
  // Handed out by hostInitEnd: nonzero, so a plugin that hands back nothing is noticed.
  static constexpr uint32_t kInitEndValue = 0x484F5354u;

  struct ClassRecord {
    uint32_t id;
    uint32_t flag;     // as registered; 0 for a built-in class
    std::string name;  // the template's kroClassName at registration
    KRO_Object* templ;
    bool builtin;
  };

  using PrintSink = std::function<void(const char* text)>;

  // Becomes this binary's kro_host (the previous one is restored on destruction).
  ReferenceHost();
  ~ReferenceHost() override;
  ReferenceHost(const ReferenceHost&) = delete;
  ReferenceHost& operator=(const ReferenceHost&) = delete;

  // --- the host interface ------------------------------------------------------------------------
  uint32_t hostRegisterClass(KRO_Object* templ, uint32_t flag) override;
  KRO_Object* hostNewObject(uint32_t classId) override;
  void hostDeleteObject(KRO_Object* object) override;
  KRO_Object* hostNewPooledObject(uint32_t classId, uint32_t poolHint) override;
  void hostPrint(const char* text) override;
  uint32_t hostRegisterExceptionType(const char* name) override;
  uint32_t hostInitEnd() override;
  void hostExitEnd(uint32_t value) override;

  // --- classes -------------------------------------------------------------------------------
  // The registered classes in registration order.
  std::vector<const ClassRecord*> registeredClasses() const;
  // A built-in or registered class by name or identifier; null when there is none.
  const ClassRecord* findClass(std::string_view name) const;
  const ClassRecord* findClass(uint32_t classId) const;
  // Whether the matrix counts objects of class `row` as members of class `column`.
  bool isA(uint32_t row, uint32_t column) const;
  bool isA(const KRO_Object* object, uint32_t classId) const;
  // Registers a class that is not the plugin's (a test's own): hostRegisterClass, then its row
  // in the matrix, one entry per ancestor identifier. The caller keeps the template. Answers the
  // new identifier, 0 when none is free.
  uint32_t registerTestClass(KRO_Object* templ, uint32_t flag, std::initializer_list<uint32_t> ancestors);
  // Where the classes' notes come from: the plugin's KRO_GetClassNotes once it is loaded (null
  // for a plugin without notes, and after it is unloaded).
  using ClassNotesFn = const KRO_ClassNotes* (*)(const char* className);
  void setClassNotes(ClassNotesFn notes) { classNotes_ = notes; }
  // The notes of a registered class, or null.
  const KRO_ClassNotes* classNotes(const char* className) const {
    return classNotes_ != nullptr ? classNotes_(className) : nullptr;
  }

  // --- objects -------------------------------------------------------------------------------
  ObjectRegistry& objects() { return objects_; }
  const ObjectRegistry& objects() const { return objects_; }
  // Runs the host out of objects: the next `count` creations succeed, every later one answers
  // null; a negative count lifts the limit. Pooled boxes and strings (4, 10, 12, 36, 37) are
  // exempt, since the plugin is promised that they never fail.
  void failAfter(int64_t count) { creationsLeft_ = count; }
  // The pool of a class, or null when the class is not pooled.
  const ObjectPool* poolOf(uint32_t classId) const;

  // --- console and handshake -----------------------------------------------------------------
  // Where hostPrint sends its text; an empty sink restores the default, standard error
  // (standard output may be carrying audio).
  void setPrintSink(PrintSink sink) { sink_ = std::move(sink); }
  const std::vector<std::string>& exceptionTypes() const { return exceptionTypes_; }
  uint32_t initEndCount() const { return initEndCount_; }
  uint32_t exitEndCount() const { return exitEndCount_; }
  uint32_t lastExitEndValue() const { return lastExitEndValue_; }

 private:
  template <class T>
  void addBuiltin(bool pooled);
  bool mayCreate();
  KRO_Object* createPlain(uint32_t classId);
  void forgetRegisteredClasses();

  std::array<std::unique_ptr<ClassRecord>, kNumClassIds> classes_;
  std::array<std::unique_ptr<ObjectPool>, kNumClassIds> pools_;
  std::vector<std::unique_ptr<ObjectPool>> retiredPools_;  // of classes whose plugin has exited
  std::vector<std::unique_ptr<KRO_Object>> prototypes_;    // the built-ins' templates
  std::vector<uint32_t> registrationOrder_;
  ObjectRegistry objects_;
  int64_t creationsLeft_ = -1;

  PrintSink sink_;
  std::vector<std::string> exceptionTypes_;
  uint32_t initEndCount_ = 0;
  uint32_t exitEndCount_ = 0;
  uint32_t lastExitEndValue_ = 0;

  KRO_Host* previousHost_ = nullptr;
  ClassNotesFn classNotes_ = nullptr;
};

}  // namespace plexa::runtime
