/*
 * Lays out a channel table in shared memory and puts two managers over each group of its channels,
 * so that one image can play both ends of a link. Each manager's door-bell leads to the other
 * manager object. The lookups by name read the directory that FakeChannelCreate fills, so they
 * find channels only after it has run.
 */
#include "vrn/link/fake_channels.h"

#include "vrn/link/CFakeChannel.h"
#include "vrn/link/ChannelDirectory.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CFakeChannel";

constinit vrn::ChannelDirectory directory;
constinit uint32_t lock_context = 0;

hal::Address CreateTable(uint32_t& channel_count) {
  const vrn::IOProcessorHooks uncached = vrn::UncachedChannelHooks(lock_context);
  vrn::IOProcessorHooks cached = uncached;
  cached.clean = vrnCacheFlush;
  cached.invalidate = vrnCacheInvalidate;

  // The caching hooks are in force only while the table is laid out; the uncached set is installed
  // again before the table is handed out. Both sets share one lock context.
  IOProcessorInit(cached);
  const hal::Address table =
      ChannelTableCreate(ChannelTableAlloc(ChannelTableSizeGet(&channel_count)));
  VRN_ASSERT(table);
  IOProcessorInit(uncached);
  return table;
}

}  // namespace

void FakeChannelCreate(CObject* parent, int host_priority, int target_priority) {
  uint32_t channel_count = 0;
  const hal::Address table = CreateTable(channel_count);
  directory.Build(table, channel_count, [&](uint32_t group, auto channels) {
    auto* const target = new CFakeChannel(parent->NameAppend("ChManTarget", group), parent,
                                          target_priority, channels);
    // The target's manager is constructed before this call and the host's after it, so moving the
    // call would change which end is given adjusted channels.
    vrn::AdjustForHost(channels);
    auto* const host =
        new CFakeChannel(parent->NameAppend("ChManHost", group), parent, host_priority, channels);
    target->Activate(CFakeChannel::DoorBellRing, host);
    host->Activate(CFakeChannel::DoorBellRing, target);
    return vrn::ChannelDirectory::Managers{target, host};
  });
}

CChannelManager* FakeChannelManagerTargetGet(const char* name) {
  const auto* const row = directory.Find(name);
  return row ? row->managers.target : nullptr;
}

CChannelManager* FakeChannelManagerHostGet(const char* name) {
  const auto* const row = directory.Find(name);
  return row ? row->managers.host : nullptr;
}

int FakeChannelIndexTargetGet(const char* name) {
  const auto* const row = directory.Find(name);
  return row ? row->index : -1;
}

int FakeChannelIndexHostGet(const char* name) { return FakeChannelIndexTargetGet(name); }
