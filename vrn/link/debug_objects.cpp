// The debug agent's commands on objects and state machines. The host knows them by handles, which
// are looked up and never followed; texts show those handles too, so that the two agree.
#include <algorithm>
#include <cstring>

#include "vrn/core/CFSM.h"
#include "vrn/link/DebugRequest.h"
#include "vrn/os/environment.h"

namespace vrn::debug {
namespace {

using NameField = char[wire::kDebugNameSize];

constexpr uint32_t kHighestLevel = 255;
constexpr char kDepthMarkers[] = "|||||||||";

const void* Shown(uint32_t handle) { return reinterpret_cast<const void*>(uintptr_t{handle}); }
const void* Shown(const CObject& object) { return Shown(object.HandleGet()); }

void CopyName(NameField& field, const char* name) {
  std::strncpy(field, name, sizeof(field) - 1);
  field[sizeof(field) - 1] = '\0';
}

wire::DebugObject Summary(const CObject& object) {
  wire::DebugObject summary{.handle = object.HandleGet(),
                            .debug_level = object.DbgLevelGet(),
                            .child_count = static_cast<uint32_t>(object.ChildTot())};
  CopyName(summary.name, object.NameGet());
  return summary;
}

/// Passes on what a look-up found, and complains if that is nothing.
template <typename T>
T* Checked(const Request& request, uint32_t handle, T* found) {
  if (!found) {
    request.Say("%s: CMD = %x - Wrong component handle : %p\n", request.code(), Shown(handle));
  }
  return found;
}

CObject* FindObject(const Request& request, uint32_t handle) {
  return Checked(request, handle, CObject::GetByHandle(handle));
}

CObject* FindObjectOrRoot(const Request& request, uint32_t handle) {
  return handle == 0 ? CRoot::Instance() : FindObject(request, handle);
}

// The agent runs before the state-machine service exists.
fsm::Machine* MachineOf(uint32_t handle) {
  return CFSM::instance ? CFSM::instance->FSMByHandleGet(handle) : nullptr;
}
size_t MachineCount() { return CFSM::instance ? CFSM::instance->TotGet() : 0; }

template <typename T>
T* FindByName(const Request& request, const NameField& name, T* (*look_up)(const char*)) {
  if (!std::memchr(name, '\0', sizeof(name))) {
    request.Say("%s: CMD = %x - String name too long [> %d]\n", request.code(),
                int{sizeof(name) - 1});
    return nullptr;
  }
  T* const found = look_up(name);
  if (!found) request.Say("%s: CMD = %x - No object with such name : %s\n", request.code(), name);
  return found;
}

int CappedLevel(uint32_t level) { return std::min(level, kHighestLevel); }

void ObjectListInternal(const CObject& object, int& number, size_t depth, Outputter print) {
  constexpr size_t kMostMarkers = sizeof(kDepthMarkers) - 1;
  const char* const markers = kDepthMarkers + kMostMarkers - std::min(depth, kMostMarkers);
  print("  [%03d] %s+ %p - %s\n", number++, markers, Shown(object), object.NameGet());
  for (int index = 0; const CObject* child = object.Child(index); ++index) {
    ObjectListInternal(*child, number, depth + 1, print);
  }
}

}  // namespace

bool RootGet(Request& request, wire::DebugObject& record) {
  record = Summary(*CRoot::Instance());
  request.Say("%s: ROOT GET - Root handle : %p\n", Shown(record.handle));
  return true;
}

bool EnvironmentGet(Request& request, wire::DebugObject& record) {
  record = Summary(*CEnvironment::instance);
  request.Say("%s: ENV GET - Environment handle : %p\n", Shown(record.handle));
  return true;
}

bool ObjectByName(Request& request, wire::DebugObjectByName& record) {
  const CObject* const object = FindByName(request, record.name, CObject::GetByName);
  if (!object) return false;
  record.handle = object->HandleGet();
  record.debug_level = object->DbgLevelGet();
  record.child_count = object->ChildTot();
  request.Say("%s: OBJECT BY NAME - handle : %p, name %s\n", Shown(*object), object->NameGet());
  return true;
}

bool ChildrenTotal(Request& request, wire::DebugHandleValue& record) {
  const CObject* const object = FindObject(request, record.handle);
  if (!object) return false;
  record.value = object->ChildTot();
  request.Say("%s: CHILDREN TOT - handle : %p [%s], children %d\n", Shown(*object),
              object->NameGet(), record.value);
  return true;
}

bool ChildByIndex(Request& request, wire::DebugChildByIndex& record) {
  const CObject* const object = FindObject(request, record.handle);
  if (!object) return false;
  if (const CObject* const child = object->Child(static_cast<int>(record.index))) {
    record.child = Summary(*child);
    request.Say("%s: CHILD BY INDEX - handle : %p [%s], child[%03d] %p [%s]\n", Shown(*object),
                object->NameGet(), record.index, Shown(*child), child->NameGet());
  } else {
    record.child.handle = 0;
    request.Say("%s:  CMD = %x - handle : %p [%s] - Wrong child index: %d > %d\n", request.code(),
                Shown(*object), object->NameGet(), record.index,
                static_cast<int>(object->ChildTot()));
  }
  return true;
}

bool ObjectList(Request& request, wire::DebugHandleText& record) {
  const CObject* const object = FindObjectOrRoot(request, record.handle);
  if (!object) return false;
  const Outputter print = request.TextOutput(record.text_size);
  int number = 0;
  CObject::StringDelimiter(print, CEnvironment::instance->NameGet());
  ObjectListInternal(*object, number, 0, print);
  CObject::StringDelimiter(print, nullptr);
  return true;
}

bool ObjectInfo(Request& request, wire::DebugHandleText& record) {
  const CObject* const object = FindObject(request, record.handle);
  if (!object) return false;
  if (record.text_size == 0) {
    request.DescribeLater(record.handle);
  } else {
    object->Info(request.TextOutput(record.text_size));
  }
  return true;
}

bool ObjectInfoRecursive(Request& request, wire::DebugHandleText& record) {
  const CObject* const object = FindObjectOrRoot(request, record.handle);
  if (!object) return false;
  object->InfoRecursive(request.TextOutput(record.text_size));
  return true;
}

bool DebugLevelGet(Request& request, wire::DebugHandleValue& record) {
  const CObject* const object = FindObject(request, record.handle);
  if (!object) return false;
  record.value = object->DbgLevelGet();
  request.Say("%s: GET DEBUG LEVEL - object: %p - level = %d\n", Shown(*object), record.value);
  return true;
}

bool DebugLevelSet(Request& request, wire::DebugHandleValue& record) {
  CObject* const object = FindObject(request, record.handle);
  if (!object) return false;
  const int level = CappedLevel(record.value);
  record.value = object->DbgLevelSet(level);
  request.Say("%s: SET DEBUG LEVEL - object: %p - level = %d [before = %d]\n", Shown(*object),
              level, record.value);
  return true;
}

bool DebugLevelSetRecursive(Request& request, wire::DebugHandleValue& record) {
  CObject* const object = FindObjectOrRoot(request, record.handle);
  if (!object) return false;
  const int level = CappedLevel(record.value);
  record.value = object->DbgLevelSet(level);
  object->DbgRecursiveSet(level);
  request.Say("%s: SET RECURSIVE DEBUG LEVEL - root: %p - level = %d\n", Shown(*object), level);
  return true;
}

bool SpecialFn(Request& request, wire::DebugSpecialFn& record) {
  CObject* const object = FindObject(request, record.handle);
  if (!object) return false;
  const unsigned long long result = object->SpecialFn(record.argument[0], record.argument[1],
                                                      record.argument[2], record.argument[3]);
  request.Say("%s: SPECIAL FN - object: %p - return = %llX \n", Shown(*object), result);
  return true;
}

bool FsmTotal(Request& request, wire::DebugFsmTotal& record) {
  record.count = MachineCount();
  if (request.verbose()) CLogger::Print("FSM TOT = %d\n", record.count);
  return true;
}

bool FsmByIndex(Request& request, wire::DebugFsmByIndex& record) {
  const size_t count = MachineCount();
  const fsm::Machine* const machine =
      record.index < count ? CFSM::instance->FSMByIndexGet(record.index) : nullptr;
  if (!machine) {
    request.Say("%s:  CMD = %x - Wrong FSM index: %u > %zu\n", request.code(), record.index, count);
    return false;
  }
  record.handle = CFSM::HandleGet(machine);
  CopyName(record.name, CFSM::NameGet(machine));
  request.Say("%s: FSM BY INDEX - FSM[%03d] %p [%s]\n", record.index, Shown(record.handle),
              record.name);
  return true;
}

bool FsmByName(Request& request, wire::DebugFsmByName& record) {
  const auto look_up = [](const char* name) {
    return CFSM::instance ? CFSM::instance->FSMByNameGet(name) : nullptr;
  };
  const fsm::Machine* const machine = FindByName<fsm::Machine>(request, record.name, look_up);
  if (!machine) return false;
  record.handle = CFSM::HandleGet(machine);
  request.Say("%s: FSM BY NAME - handle : %p, name %s\n", Shown(record.handle),
              CFSM::NameGet(machine));
  return true;
}

bool FsmDebugLevelGet(Request& request, wire::DebugHandleValue& record) {
  const fsm::Machine* const machine = Checked(request, record.handle, MachineOf(record.handle));
  if (!machine) return false;
  record.value = CFSM::DebugLevelGet(machine);
  request.Say("%s: GET FSM DEBUG LEVEL - handle: %p [%s] - level = %d\n", Shown(record.handle),
              CFSM::NameGet(machine), record.value);
  return true;
}

bool FsmDebugLevelSet(Request& request, wire::DebugHandleValue& record) {
  fsm::Machine* const machine = Checked(request, record.handle, MachineOf(record.handle));
  if (!machine) return false;
  const int level = CappedLevel(record.value);
  record.value = CFSM::DebugLevelSet(machine, level);
  request.Say("%s: SET DEBUG LEVEL - FSM: %p [%s] - level = %d [before = %d]\n",
              Shown(record.handle), CFSM::NameGet(machine), level, record.value);
  return true;
}

bool FsmLog(Request& request, wire::DebugHandleText& record) {
  const fsm::Machine* const machine = MachineOf(record.handle);
  if (!machine) {
    request.Say("%s: CMD = %x - Wrong FSM handle : %p\n", request.code(), Shown(record.handle));
    return false;
  }
  CFSM::Log(machine, request.TextOutput(record.text_size));
  return true;
}

}  // namespace vrn::debug
