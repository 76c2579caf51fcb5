// Every long-lived thing of an image is a CObject: a named node of one tree, which the debug agent
// walks. Destroying an object deletes its remaining children, newest first, so a child either comes
// from `new` or is gone before its parent's CObject is (as a member is).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CLogger.h"
#include "vrn/core/CObjectTree.h"

namespace vrn {
inline constexpr size_t kNameSize = 32;  ///< With the terminator.
inline constexpr uint32_t kObjectSignature = 0x8042006;

/// A name by value, which lives as long as the expression that made it.
struct Name {
  /// Cut to 31 characters; null gives the empty name.
  static Name From(const char* text);
  operator const char*() const { return text; }
  char text[kNameSize];
};
}  // namespace vrn

class CObject {
 public:
  CObject(const char* name, CObject* parent);
  virtual ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  /// Answers the previous level.
  virtual int DbgLevelSet(int level);
  /// A free-form diagnostic hook for the debug agent, which calls it on its own task.
  virtual uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c);
  /// Describes the object through InfoPrint; answers the sum of its results.
  virtual int Info() const;

  /// Info() through `outputter` (null: the default one). A class that overrides Info() hides this
  /// form: call it as `object.CObject::Info(outputter)`.
  int Info(vrn::Outputter outputter) const;
  /// The same for the object and then every descendant.
  int InfoRecursive(vrn::Outputter outputter) const;
  /// Sets the level of every descendant, then the object's own; answers its previous one.
  int DbgRecursiveSet(int level);

  const char* NameGet() const { return name_.text; }
  int DbgLevelGet() const { return debug_level_; }
  CObject* Parent() const { return node_.ParentOwner(); }
  size_t ChildTot() const { return node_.ChildCount(); }
  /// 0 is the newest child; null when out of range.
  CObject* Child(int index) const;

  /// The object's name with a suffix ("%s%s"), then a number ("%s%s%02d"), or a number and then the
  /// suffix ("%s%02d%s"), for its children and tasks: written into `destination`, which has room
  /// for kNameSize characters, cut to 31 and terminated. Each answers `destination`.
  char* NameAppend(char* destination, const char* suffix) const;
  char* NameAppend(char* destination, const char* suffix, int number) const;
  char* NameAppend(char* destination, int number, const char* suffix) const;
  /// The same forms by value.
  vrn::Name NameAppend(const char* suffix) const;
  vrn::Name NameAppend(const char* suffix, int number) const;
  vrn::Name NameAppend(int number, const char* suffix) const;

  /// A number that stands for the object outside the image: never 0, never used again.
  uint32_t HandleGet() const { return node_.Serial(); }
  /// Null when no live object has that handle.
  static CObject* GetByHandle(uint32_t handle);
  /// The first object of that name, depth first and newest first.
  static CObject* GetByName(const char* name);
  static bool IsObject(const CObject* object);

  /// Prints the line that separates listings; `title` may be null.
  static int StringDelimiter(vrn::Outputter outputter, const char* title);
  static int InfoOutputterNull(const char* format, ...);
  static vrn::Outputter infoOutputterDefault;

 protected:
  /// Prints through the object's outputter.
  template <typename... Arguments>
  int InfoPrint(const char* format, Arguments... arguments) const {
    return outputter_(format, arguments...);
  }
  vrn::Outputter InfoOutputterGet() const { return outputter_; }

 private:
  int debug_level_ = vrn::kWarningLevel;
  uint32_t signature_ = vrn::kObjectSignature;
  vrn::Name name_;
  mutable vrn::Outputter outputter_;
  CObjectTree node_;
};

/// The top of the application's objects.
class CRoot final : public CObject {
 public:
  /// Creates "ROOT" at the first call.
  static CRoot* Instance();
  ~CRoot() override;

 private:
  CRoot() : CObject("ROOT", nullptr) {}
  static CRoot* instance;
};
