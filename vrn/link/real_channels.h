// The channels to a real host: the start-up exchange, their managers, and finding them by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "vrn/link/host_memory.h"

class CChannelManager;
class CObject;

namespace vrn {

struct StartupRequest {
  int priority;                        ///< Of the channel managers' tasks.
  uint32_t extra_heap_size;            ///< The least that the host should set aside.
  bool host_flag = false;              ///< Passed on to the host.
  std::span<uint32_t> boot_arguments;  ///< Receives as many of them as it has room for.
};

/// What the host told the image. An extra heap or log buffer that is not host memory is empty here.
struct HostConfiguration {
  /// Of the firmware's own memory: for `bsp_physical_base_set`, where the port has it.
  uint32_t physical_base;
  AddressRange shared_memory;
  AddressRange extra_heap;
  uint32_t platform_id;
  AddressRange log_buffer;
  uint32_t log_slot_size;
  size_t boot_argument_count;  ///< How many were copied.
};

/// Spins until the host has created its channel ends. No channel may be used before.
void WaitForHostGo();
/// Tells the host that the image's services exist: it must now answer on "SHAREDMALLOC".
void AcknowledgeHostGo();

}  // namespace vrn

/// Does the start-up exchange, without a time-out, and creates the channel managers. Needs the
/// pools and the GPIO, interrupt and MMU managers. Stops if the host leaves no room for the table.
vrn::HostConfiguration RealChannelCreateTarget(CObject* parent, const vrn::StartupRequest& request);

/// Creates one CRealChannel for each group of the table.
void RealChannelCreate(CObject* parent, size_t channel_count, hal::Address table, bool host,
                       int priority);

/// 0, or -1 with the outputs untouched for an unknown name.
int RealChannelGet(const char* name, CChannelManager** manager, int* index);
/// Null for an unknown name.
CChannelManager* RealChannelManagerTargetGet(const char* name);
/// 0 for an unknown name: test the manager.
int RealChannelIndexTargetGet(const char* name);
