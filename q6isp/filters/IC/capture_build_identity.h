// What both capture lines' filters keep of the build and make of their state machines: the build
// identification that the host metadata reports (release, link time, tool chain with its version
// appended, repositories), copied from the environment once, and a filter's machines, named after
// it, with the lines' initial state, event ring and debug level.
#pragma once

#include <cstddef>
#include <cstring>

#include "vrn/core/CFSM.h"
#include "vrn/core/CObject.h"
#include "vrn/os/environment.h"

namespace q6isp::capture {

/// Fills the four texts from the environment; without one they keep what they hold.
inline void BuildIdentityFill(char (&version)[32], char (&linked)[32], char (&toolChain)[32],
                              char (&repositories)[128]) {
  const CEnvironment* environment = CEnvironment::instance;
  if (environment == nullptr) return;
  (void)environment->Release(version, sizeof(version));
  (void)environment->LinkTime(linked, sizeof(linked));
  (void)environment->ToolChainName(toolChain, sizeof(toolChain));
  const size_t used = std::strlen(toolChain);
  (void)environment->ToolChainVersion(toolChain + used, sizeof(toolChain) - used);
  (void)environment->RepositoryInfo(repositories, sizeof(repositories));
}

/// A machine of `filter` named with `suffix` appended; null without the machine service.
inline fsm::Machine* FilterMachineCreate(const sCFSMElem* table, const CObject& filter,
                                         const char* suffix, void* owner) {
  constexpr int kInitialState = 0;
  constexpr size_t kEventRing = 32;
  constexpr int kDebugLevel = 10;
  if (CFSM::instance == nullptr) return nullptr;
  const vrn::Name name = filter.NameAppend(suffix);
  return CFSM::instance->Create(table, name, owner, kInitialState, kEventRing, kDebugLevel);
}

inline void FilterMachineDelete(fsm::Machine*& machine) {
  if (machine != nullptr && CFSM::instance != nullptr) CFSM::instance->Delete(machine);
  machine = nullptr;
}

}  // namespace q6isp::capture
