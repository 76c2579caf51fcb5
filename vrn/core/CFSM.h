// Table-driven state machines. A component describes its machine as a constant table, CFSM checks
// it and makes an instance, and events run in the task that posts them. An instance has no lock:
// its owner serialises the posters.
//
//   constexpr sCFSMElem kTable[] = {
//       fsm::Begin("Door"),
//       fsm::State(kShut, "Shut"),
//       fsm::On(kPush, "Push", kOpen, "Open", fsm::Action<&Door::Swing>),
//       fsm::State(kOpen, "Open", fsm::Procedure<&Door::OnOpen>),
//       fsm::End(),
//   };
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

/// One row: a begin row, then each state followed by its transitions, then an end row. A row is
/// six words; a state row and a transition row give words 3 and 4 different meanings.
struct sCFSMElem {
  enum class Kind : int { kBegin, kState, kTransition, kEnd };
  /// Both answer 0 for success. `repeat` counts consecutive transitions of the state to itself.
  using Procedure = int (*)(void* owner, int repeat);
  using Action = int (*)(void* owner);

  alignas(8) Kind kind;
  alignas(8) int id = 0;        ///< Of the state or the event.
  const char* label = nullptr;  ///< Of the definition, the state or the event.
  union {
    Procedure entry = nullptr;   ///< Of a state.
    alignas(8) int destination;  ///< Of a transition: a state's id.
  };
  union {
    Procedure exit = nullptr;       ///< Of a state.
    const char* destination_label;  ///< Of a transition, for messages only.
  };
  Action action = nullptr;  ///< Of a transition.
};
static_assert(sizeof(sCFSMElem) == 48 && offsetof(sCFSMElem, action) == 40);

namespace fsm {

constexpr sCFSMElem Begin(const char* name) {
  return {.kind = sCFSMElem::Kind::kBegin, .label = name};
}
constexpr sCFSMElem State(int id, const char* label, sCFSMElem::Procedure entry = nullptr,
                          sCFSMElem::Procedure exit = nullptr) {
  return {.kind = sCFSMElem::Kind::kState, .id = id, .label = label, .entry = entry, .exit = exit};
}
constexpr sCFSMElem On(int event, const char* label, int destination, const char* destination_label,
                       sCFSMElem::Action action = nullptr) {
  return {.kind = sCFSMElem::Kind::kTransition,
          .id = event,
          .label = label,
          .destination = destination,
          .destination_label = destination_label,
          .action = action};
}
constexpr sCFSMElem End() { return {.kind = sCFSMElem::Kind::kEnd}; }

template <typename Class, typename... Arguments>
Class* OwnerOf(int (Class::*)(Arguments...), void* owner) {
  return static_cast<Class*>(owner);
}
/// A member function as an action or a procedure. The owner must point to the member's class.
template <auto kMember>
int Action(void* owner) {
  return (OwnerOf(kMember, owner)->*kMember)();
}
template <auto kMember>
int Procedure(void* owner, int repeat) {
  return (OwnerOf(kMember, owner)->*kMember)(repeat);
}

/// How an event ended. After a failure the old state stays current, and what ran is not undone.
enum Result : int { kDone, kNoTransition, kExitFailed, kActionFailed, kEntryFailed };
using Callback = void (*)(void* owner, int result);

/// An instance; see CFSM.
class Machine;

}  // namespace fsm

/// The image's one state-machine service, which keeps the list of instances.
class CFSM : public CObject {
 public:
  CFSM(const char* name, CObject* parent);
  ~CFSM() override;

  /// An instance in `initial_state`, whose entry procedure is not run; null for a malformed table.
  /// The ring of waiting events has `ring_size` slots, rounded up to a power of two.
  fsm::Machine* Create(const sCFSMElem* table, const char* name, void* owner, int initial_state,
                       size_t ring_size, int debug_level);
  /// The same, named after the table.
  fsm::Machine* Create(const sCFSMElem* table, void* owner, int initial_state, size_t ring_size,
                       int debug_level);
  void Delete(fsm::Machine* machine);

  /// Queues the event and runs the queue, unless called from a procedure or action of the same
  /// machine: then the event runs after the current one. -1 when the ring is full.
  static int PostCallback(fsm::Machine* machine, int event, fsm::Callback callback = nullptr);
  /// Runs the current state's first transition that leads to `state`; answers an fsm::Result.
  static int Set(fsm::Machine* machine, int state);
  /// Makes `state` current without running anything; false when the table has no such state.
  static bool Force(fsm::Machine* machine, int state);
  /// During a transition this is still the state being left.
  static int Get(const fsm::Machine* machine);
  static const char* GetLabel(const fsm::Machine* machine);
  using CObject::NameGet;
  static const char* NameGet(const fsm::Machine* machine);
  static int DebugLevelGet(const fsm::Machine* machine);
  /// Answers the previous level.
  static int DebugLevelSet(fsm::Machine* machine, int level);
  /// Machines keep no history, so this prints nothing.
  static int Log(const fsm::Machine* machine, vrn::Outputter outputter);

  /// Whether the pointer is a live instance; it is not followed otherwise.
  bool IsFSM(const void* candidate) const;
  size_t TotGet() const;
  /// 0 is the newest; null when out of range.
  fsm::Machine* FSMByIndexGet(int index) const;
  /// By the name in the table's begin row.
  fsm::Machine* FSMByNameGet(const char* definition_name) const;
  /// A number that stands for an instance outside the image, unlike any object's.
  using CObject::HandleGet;
  static uint32_t HandleGet(const fsm::Machine* machine);
  fsm::Machine* FSMByHandleGet(uint32_t handle) const;

  int Info() const override;

  static CFSM* instance;

 private:
  bool Check(const sCFSMElem* table) const;
  bool CheckState(const sCFSMElem* table, const sCFSMElem* state) const;
  template <typename Predicate>
  fsm::Machine* Find(Predicate predicate) const;

  os::OwnedMutex lock_;
  fsm::Machine* newest_ = nullptr;
  uint32_t created_ = 0;
};
