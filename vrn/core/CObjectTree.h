// The links between objects. Each CObject holds one node; objects without a parent hang under an
// ownerless base node. One nesting lock guards all links, once the kernel is there to provide it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/function_ref.h"

class CObject;

/// 1 at its first call in the image's life, 0 at every later one.
int vrnFirstCheck();

class CObjectTree {
 public:
  using LockFunction = void (*)(intptr_t handle);
  /// True for the object that is looked for. It runs under the tree lock.
  using Test = base::FunctionRef<bool(CObject& object)>;

  /// Installs the lock, for instance (os::Lock, os::Unlock, mutex); nulls remove it.
  static void Initialize(LockFunction lock, LockFunction unlock, intptr_t handle);
  static CObjectTree& Base() { return base; }

  constexpr CObjectTree() = default;
  CObjectTree(const CObjectTree&) = delete;
  CObjectTree& operator=(const CObjectTree&) = delete;

  /// Makes this node the newest child of `parent` (null: of the base node).
  void Link(CObject* owner, CObjectTree* parent);
  /// Leaves the parent and deletes the owners of all children.
  void Destroy();

  CObject* Owner() const { return owner_; }
  CObject* ParentOwner() const { return parent_ != nullptr ? parent_->owner_ : nullptr; }
  /// Nodes are numbered from 1 as they are linked.
  uint32_t Serial() const { return serial_; }
  size_t ChildCount() const { return child_count_; }
  CObjectTree* Child(int index) const;
  /// The first node below this one, in pre-order, whose owner passes the test.
  CObjectTree* Match(Test test) const;

 private:
  class Guard;

  CObjectTree* MatchInternal(Test test) const;
  void Unlink();
  /// Drops what memory may hold of the tree from an earlier run of the image.
  static void ForgetEarlierRun();

  static CObjectTree base;
  static LockFunction MutexGet;
  static LockFunction MutexGive;
  static intptr_t mutexHandle;

  CObject* owner_ = nullptr;
  CObjectTree* parent_ = nullptr;
  CObjectTree* newest_child_ = nullptr;
  CObjectTree* older_sibling_ = nullptr;
  uint32_t child_count_ = 0;
  uint32_t serial_ = 0;
};
