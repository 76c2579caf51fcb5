// Names, descriptions and look-ups of objects.
#include "vrn/core/CObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

vrn::Outputter OrDefault(vrn::Outputter outputter) {
  if (outputter != nullptr) return outputter;
  return CObject::infoOutputterDefault != nullptr ? CObject::infoOutputterDefault
                                                  : CObject::InfoOutputterNull;
}

CObject* OwnerOf(const CObjectTree* node) { return node != nullptr ? node->Owner() : nullptr; }

template <typename Visit>
void ForEachDescendant(const CObjectTree& node, Visit visit) {
  node.Match([&](CObject& object) {
    visit(object);
    return false;
  });
}

}  // namespace

vrn::Name vrn::Name::From(const char* text) {
  Name name{};
  if (text != nullptr) std::strncpy(name.text, text, kNameSize - 1);
  return name;
}

vrn::Outputter CObject::infoOutputterDefault = nullptr;

CObject::CObject(const char* name, CObject* parent)
    : name_(vrn::Name::From(name)), outputter_(OrDefault(nullptr)) {
  node_.Link(this, parent != nullptr ? &parent->node_ : nullptr);
}

CObject::~CObject() { node_.Destroy(); }

int CObject::DbgLevelSet(int level) {
  const int previous = debug_level_;
  debug_level_ = level;
  return previous;
}

uint64_t CObject::SpecialFn(uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }

int CObject::Info() const {
  const CObject* parent = Parent();
  const int length = parent != nullptr
                         ? InfoPrint("OBJECT: %s child of %s\n", NameGet(), parent->NameGet())
                         : InfoPrint("OBJECT: %s\n", NameGet());
  return length + InfoPrint("  this = %p, children = %d, debug level = %d\n", this,
                            static_cast<int>(ChildTot()), debug_level_);
}

int CObject::Info(vrn::Outputter outputter) const {
  outputter_ = OrDefault(outputter);
  const int length = Info();
  outputter_ = OrDefault(nullptr);
  return length;
}

int CObject::InfoRecursive(vrn::Outputter outputter) const {
  int length = Info(outputter);
  ForEachDescendant(node_, [&](CObject& object) { length += object.Info(outputter); });
  return length;
}

int CObject::DbgRecursiveSet(int level) {
  ForEachDescendant(node_, [level](CObject& object) { object.DbgLevelSet(level); });
  return DbgLevelSet(level);
}

CObject* CObject::Child(int index) const { return OwnerOf(node_.Child(index)); }

char* CObject::NameAppend(char* destination, const char* suffix) const {
  std::snprintf(destination, vrn::kNameSize, "%s%s", NameGet(), suffix);
  return destination;
}

char* CObject::NameAppend(char* destination, const char* suffix, int number) const {
  std::snprintf(destination, vrn::kNameSize, "%s%s%02d", NameGet(), suffix, number);
  return destination;
}

char* CObject::NameAppend(char* destination, int number, const char* suffix) const {
  std::snprintf(destination, vrn::kNameSize, "%s%02d%s", NameGet(), number, suffix);
  return destination;
}

vrn::Name CObject::NameAppend(const char* suffix) const {
  vrn::Name name;
  NameAppend(name.text, suffix);
  return name;
}

vrn::Name CObject::NameAppend(const char* suffix, int number) const {
  vrn::Name name;
  NameAppend(name.text, suffix, number);
  return name;
}

vrn::Name CObject::NameAppend(int number, const char* suffix) const {
  vrn::Name name;
  NameAppend(name.text, number, suffix);
  return name;
}

CObject* CObject::GetByHandle(uint32_t handle) {
  return OwnerOf(CObjectTree::Base().Match(
      [handle](CObject& object) { return object.HandleGet() == handle; }));
}

CObject* CObject::GetByName(const char* name) {
  if (name == nullptr) return nullptr;
  return OwnerOf(CObjectTree::Base().Match(
      [name](CObject& object) { return std::strcmp(object.NameGet(), name) == 0; }));
}

bool CObject::IsObject(const CObject* object) {
  return object != nullptr && object->signature_ == vrn::kObjectSignature;
}

int CObject::StringDelimiter(vrn::Outputter outputter, const char* title) {
  if (outputter == nullptr) return 0;
  constexpr size_t kWidth = 79;
  char line[kWidth + 1];
  const size_t titled = title != nullptr ? std::snprintf(line, sizeof(line), "- %s ", title) : 0;
  std::fill(line + std::min(titled, kWidth), line + kWidth, '-');
  line[kWidth] = '\0';

  int length = outputter("\n");
  length += outputter("%s\n", line);
  return length + outputter("\n");
}

int CObject::InfoOutputterNull(const char*, ...) { return 0; }

CRoot* CRoot::instance = nullptr;

CRoot* CRoot::Instance() {
  if (instance == nullptr) instance = new CRoot;
  return instance;
}

CRoot::~CRoot() { instance = nullptr; }
