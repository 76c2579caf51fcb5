// The channels of a table by name, with the managers that serve them. It reads the table once,
// before the host has seen it, so nothing that the host writes there later can mislead the image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/function_ref.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/IOProcessorChannel.h"
#include "vrn/link/channel_table.h"

namespace vrn {

class ChannelDirectory {
 public:
  struct Managers {
    CChannelManager* target = nullptr;
    CChannelManager* host = nullptr;  ///< Only when the image plays the host too.
  };
  struct Row {
    Name name;
    Managers managers;
    int index;  ///< Within either manager.
  };
  /// Makes a group's managers. The types are the target's, and may be changed.
  using ManagerFactory =
      base::FunctionRef<Managers(uint32_t group, std::span<CChannelManager::chDescriptor>)>;

  /// Calls `create` for each group, in order of first appearance.
  void Build(hal::Address table, size_t channel_count, ManagerFactory create);
  /// Null for an unknown name.
  const Row* Find(const char* name) const;

 private:
  void BuildGroup(std::span<const wire::vrnIOPChannelDescriptor> table, uint32_t group,
                  ManagerFactory create);

  std::array<Row, kChannelCount> rows_{};
  size_t count_ = 0;
};

/// Turns the target's view of the channels into the host's.
void AdjustForHost(std::span<CChannelManager::chDescriptor> channels);

/// The framework's heap and interrupt lock, and no cache maintenance.
IOProcessorHooks UncachedChannelHooks(uint32_t& lock_context);

}  // namespace vrn
