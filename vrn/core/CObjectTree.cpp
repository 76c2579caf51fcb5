// Linking, searching and destroying the nodes of the object tree.
#include "vrn/core/CObjectTree.h"

#include <utility>

#include "vrn/core/CObject.h"

constinit CObjectTree CObjectTree::base;
CObjectTree::LockFunction CObjectTree::MutexGet = nullptr;
CObjectTree::LockFunction CObjectTree::MutexGive = nullptr;
intptr_t CObjectTree::mutexHandle = 0;

class [[nodiscard]] CObjectTree::Guard {
 public:
  Guard() {
    if (MutexGet != nullptr) MutexGet(mutexHandle);
  }
  ~Guard() {
    if (MutexGive != nullptr) MutexGive(mutexHandle);
  }
};

void CObjectTree::Initialize(LockFunction lock, LockFunction unlock, intptr_t handle) {
  MutexGet = lock;
  MutexGive = unlock;
  mutexHandle = handle;
}

int vrnFirstCheck() {
  static constinit bool checked = false;
  return std::exchange(checked, true) ? 0 : 1;
}

void CObjectTree::ForgetEarlierRun() {
  base.newest_child_ = nullptr;
  base.child_count_ = 0;
  MutexGet = MutexGive = nullptr;
  mutexHandle = 0;
}

void CObjectTree::Link(CObject* owner, CObjectTree* parent) {
  static constinit uint32_t last_serial = 0;
  if (vrnFirstCheck() != 0) ForgetEarlierRun();
  const Guard guard;
  owner_ = owner;
  serial_ = ++last_serial;
  parent_ = parent != nullptr ? parent : &base;
  older_sibling_ = parent_->newest_child_;
  parent_->newest_child_ = this;
  ++parent_->child_count_;
}

void CObjectTree::Destroy() {
  const Guard guard;
  Unlink();
  while (CObjectTree* child = newest_child_) {
    child->Unlink();
    delete child->owner_;
  }
}

/// The node keeps its parent pointer, for its owner's destructor.
void CObjectTree::Unlink() {
  for (CObjectTree** link = &parent_->newest_child_; *link != nullptr;
       link = &(*link)->older_sibling_) {
    if (*link != this) continue;
    *link = older_sibling_;
    --parent_->child_count_;
    return;
  }
}

CObjectTree* CObjectTree::Child(int index) const {
  if (index < 0) return nullptr;
  const Guard guard;
  CObjectTree* child = newest_child_;
  for (; child != nullptr && index > 0; --index) child = child->older_sibling_;
  return child;
}

CObjectTree* CObjectTree::Match(Test test) const {
  const Guard guard;
  return MatchInternal(test);
}

CObjectTree* CObjectTree::MatchInternal(Test test) const {
  for (CObjectTree* child = newest_child_; child != nullptr; child = child->older_sibling_) {
    if (test(*child->owner_)) return child;
    if (CObjectTree* found = child->MatchInternal(test)) return found;
  }
  return nullptr;
}
