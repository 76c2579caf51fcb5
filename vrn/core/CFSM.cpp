// Checking state-machine tables and running their instances.
#include "vrn/core/CFSM.h"

#include <cstring>
#include <span>
#include <utility>

#include "vrn/core/heap_array.h"
#include "vrn/core/utilities.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CFSM";

/// Keeps the instances' handles apart from the objects'.
constexpr uint32_t kHandleBase = 0x8000'0000;

using Kind = sCFSMElem::Kind;

const char* Text(const char* label) { return label != nullptr ? label : ""; }

std::span<const sCFSMElem> TransitionsOf(const sCFSMElem* state) {
  const sCFSMElem* end = state + 1;
  while (end->kind == Kind::kTransition) ++end;
  return {state + 1, end};
}

/// The first state row of that id behind `row`.
const sCFSMElem* FindState(const sCFSMElem* row, int id) {
  for (++row; row->kind != Kind::kEnd; ++row) {
    if (row->kind == Kind::kState && row->id == id) return row;
  }
  return nullptr;
}

}  // namespace

class fsm::Machine {
 public:
  struct Event {
    int id;
    Callback callback;
  };

  Machine(const sCFSMElem* table, const char* name, void* owner, const sCFSMElem* initial,
          size_t ring_size, int debug_level)
      : name_(vrn::Name::From(name)),
        debug_level_(debug_level),
        table_(table),
        state_(initial),
        owner_(owner),
        ring_(MGB2(static_cast<int>(ring_size))) {}

  int Post(const Event& event) {
    const bool has_room = written_ - finished_ < ring_.size();
    if (has_room) SlotOf(written_++) = event;
    if (!std::exchange(running_, true)) {
      // An event keeps its slot until its callback has returned.
      for (; finished_ != written_; ++finished_) Handle(SlotOf(finished_));
      running_ = false;
    }
    return has_room ? 0 : -1;
  }

  /// The current state's first transition whose `field` is `value`.
  const sCFSMElem* FindTransition(int sCFSMElem::* field, int value) const {
    if (state_ == nullptr) return nullptr;
    for (const sCFSMElem& transition : TransitionsOf(state_)) {
      if (transition.*field == value) return &transition;
    }
    return nullptr;
  }

  Result Run(const sCFSMElem& transition) {
    const sCFSMElem& from = *state_;
    const sCFSMElem& to = *FindState(table_, transition.destination);
    const int repeat = &to == &from ? repeat_ + 1 : 0;
    const Result result = RunSteps(from, transition, to, repeat);
    if (result == kDone) state_ = &to;
    repeat_ = repeat;
    return result;
  }

  int DbgLevelGet() const { return debug_level_; }

 private:
  friend class ::CFSM;

  Event& SlotOf(size_t count) { return ring_[count & (ring_.size() - 1)]; }

  void Handle(Event event) {
    Result result = kNoTransition;
    if (const sCFSMElem* transition = FindTransition(&sCFSMElem::id, event.id)) {
      result = Run(*transition);
    } else {
      repeat_ = 0;
    }
    if (event.callback != nullptr) event.callback(owner_, result);
  }

  Result RunSteps(const sCFSMElem& from, const sCFSMElem& transition, const sCFSMElem& to,
                  int repeat) {
    if (from.exit != nullptr && from.exit(owner_, repeat) != 0) {
      VRN_ERROR("%s: STATUS EXITING FAILED (%d, %s): [%d, %s]->[%d, %s]", name_.text, transition.id,
                Text(transition.label), from.id, Text(from.label), to.id, Text(to.label));
      return kExitFailed;
    }
    if (transition.action != nullptr && transition.action(owner_) != 0) {
      VRN_ERROR("%s: ACTION FAILED (%d, %s): [%d, %s]->[%d, %s]", name_.text, transition.id,
                Text(transition.label), from.id, Text(from.label), to.id, Text(to.label));
      return kActionFailed;
    }
    if (to.entry != nullptr && to.entry(owner_, repeat) != 0) {
      VRN_ERROR("%s: STATUS ENTERING FAILED (%d, %s): [%d, %s]->[%d, %s]", name_.text,
                transition.id, Text(transition.label), from.id, Text(from.label), to.id,
                Text(to.label));
      return kEntryFailed;
    }
    return kDone;
  }

  vrn::Name name_;
  int debug_level_;
  const sCFSMElem* table_;
  const sCFSMElem* state_;  ///< Null for a table without states.
  void* owner_;
  int repeat_ = 0;

  vrn::HeapArray<Event> ring_;
  size_t written_ = 0;
  size_t finished_ = 0;
  bool running_ = false;

  uint32_t handle_ = 0;
  Machine* older_ = nullptr;
};

CFSM* CFSM::instance = nullptr;

CFSM::CFSM(const char* name, CObject* parent) : CObject(name, parent) { instance = this; }

CFSM::~CFSM() {
  if (instance == this) instance = nullptr;
}

bool CFSM::Check(const sCFSMElem* table) const {
  if (table == nullptr || table->kind != Kind::kBegin) return false;
  const sCFSMElem* row = table + 1;
  for (; row->kind == Kind::kState; row += 1 + TransitionsOf(row).size()) {
    if (!CheckState(table, row)) return false;
  }
  if (row->kind == Kind::kEnd) return true;
  VRN_ERROR("Invalid entry type [%d].", static_cast<int>(row->kind));
  return false;
}

bool CFSM::CheckState(const sCFSMElem* table, const sCFSMElem* state) const {
  if (FindState(state, state->id) != nullptr) {
    VRN_ERROR("The  [%d, %s] is duplicated.", state->id, Text(state->label));
    return false;
  }
  for (auto rest = TransitionsOf(state); !rest.empty(); rest = rest.subspan(1)) {
    const sCFSMElem& transition = rest.front();
    for (const sCFSMElem& later : rest.subspan(1)) {
      if (later.id != transition.id || later.destination != transition.destination) continue;
      VRN_ERROR("The  [%d, %s] -> [%d, %s] transition is duplicated.", state->id,
                Text(state->label), transition.destination, Text(transition.destination_label));
      return false;
    }
    if (FindState(table, transition.destination) == nullptr) {
      VRN_ERROR("The transition's destination [%d, %s] -> [%d, %s] is invalid.", state->id,
                Text(state->label), transition.destination, Text(transition.destination_label));
      return false;
    }
  }
  return true;
}

fsm::Machine* CFSM::Create(const sCFSMElem* table, const char* name, void* owner, int initial_state,
                           size_t ring_size, int debug_level) {
  if (!Check(table)) return nullptr;
  const sCFSMElem* initial = FindState(table, initial_state);
  const bool has_states = table[1].kind == Kind::kState;
  if (initial == nullptr && has_states) return nullptr;

  auto* machine = new fsm::Machine(table, name, owner, initial, ring_size, debug_level);
  const CScopedLock lock(lock_);
  machine->handle_ = kHandleBase + ++created_;
  machine->older_ = std::exchange(newest_, machine);
  return machine;
}

fsm::Machine* CFSM::Create(const sCFSMElem* table, void* owner, int initial_state, size_t ring_size,
                           int debug_level) {
  return Create(table, table != nullptr ? table->label : nullptr, owner, initial_state, ring_size,
                debug_level);
}

void CFSM::Delete(fsm::Machine* machine) {
  const CScopedLock lock(lock_);
  for (fsm::Machine** link = &newest_; *link != nullptr; link = &(*link)->older_) {
    if (*link != machine) continue;
    *link = machine->older_;
    delete machine;
    return;
  }
}

int CFSM::PostCallback(fsm::Machine* machine, int event, fsm::Callback callback) {
  return machine->Post({event, callback});
}

int CFSM::Set(fsm::Machine* machine, int state) {
  const sCFSMElem* transition = machine->FindTransition(&sCFSMElem::destination, state);
  return transition != nullptr ? machine->Run(*transition) : fsm::kNoTransition;
}

bool CFSM::Force(fsm::Machine* machine, int state) {
  const sCFSMElem* row = FindState(machine->table_, state);
  if (row == nullptr) return false;
  machine->state_ = row;
  machine->repeat_ = 0;
  return true;
}

int CFSM::Get(const fsm::Machine* machine) {
  return machine->state_ != nullptr ? machine->state_->id : -1;
}

const char* CFSM::GetLabel(const fsm::Machine* machine) {
  return machine->state_ != nullptr ? machine->state_->label : nullptr;
}

const char* CFSM::NameGet(const fsm::Machine* machine) { return machine->name_; }

uint32_t CFSM::HandleGet(const fsm::Machine* machine) { return machine->handle_; }

int CFSM::DebugLevelGet(const fsm::Machine* machine) { return machine->debug_level_; }

int CFSM::DebugLevelSet(fsm::Machine* machine, int level) {
  return std::exchange(machine->debug_level_, level);
}

int CFSM::Log(const fsm::Machine*, vrn::Outputter) { return 0; }

/// The newest instance that `predicate` accepts.
template <typename Predicate>
fsm::Machine* CFSM::Find(Predicate predicate) const {
  const CScopedLock lock(lock_);
  fsm::Machine* machine = newest_;
  while (machine != nullptr && !predicate(*machine)) machine = machine->older_;
  return machine;
}

bool CFSM::IsFSM(const void* candidate) const {
  return Find([candidate](const fsm::Machine& machine) { return &machine == candidate; }) !=
         nullptr;
}

size_t CFSM::TotGet() const {
  size_t count = 0;
  Find([&count](const fsm::Machine&) {
    ++count;
    return false;
  });
  return count;
}

fsm::Machine* CFSM::FSMByIndexGet(int index) const {
  int position = 0;
  return Find([&](const fsm::Machine&) { return position++ == index; });
}

fsm::Machine* CFSM::FSMByNameGet(const char* definition_name) const {
  return Find([definition_name](const fsm::Machine& machine) {
    const char* name = machine.table_->label;
    return name != nullptr && std::strcmp(name, definition_name) == 0;
  });
}

fsm::Machine* CFSM::FSMByHandleGet(uint32_t handle) const {
  return Find([handle](const fsm::Machine& machine) { return machine.handle_ == handle; });
}

int CFSM::Info() const {
  int length = CObject::Info();
  int position = 0;
  Find([&](const fsm::Machine& machine) {
    length += InfoPrint("  [%03d] %p - %s - state: %s\n", position++, &machine,
                        Text(machine.table_->label), Text(GetLabel(&machine)));
    return false;
  });
  return length;
}
