/*
 * Brings up the link to a real host through scratch registers, then creates and finds the channel
 * managers. The target states its needs, waits for the address of the host's start-up block,
 * copies what it needs from that block and wires the regions named there. It builds the channel
 * table in one of them and announces its address with a second handshake. The lookups read the
 * directory that RealChannelCreate fills, so they find channels only after it.
 */
#include "vrn/link/real_channels.h"

#include <algorithm>

#include "base/bits.h"
#include "hal/cpu.h"
#include "vrn/link/CRealChannel.h"
#include "vrn/link/ChannelDirectory.h"
#include "vrn/link/scratch.h"
#include "vrn/os/platform.h"
#include "vrn/wire/startup.h"

namespace {

namespace wire = vrn::wire;
namespace scratch = wire::scratch;

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CRealChannel";

constinit vrn::ChannelDirectory directory;
constinit uint32_t lock_context = 0;

/// States what the image needs and answers where the host has put its start-up block.
hal::Address AskHost(uint32_t channel_count, uint32_t table_size,
                     const vrn::StartupRequest& request) {
  CGPIOManager& registers = *CGPIOManager::instance;
  registers.Write(scratch::kChannelCount, channel_count);
  registers.Write(scratch::kTableSize, table_size);
  registers.Write(scratch::kDescriptorSize, sizeof(wire::vrnIOPChannelDescriptor));
  registers.Write(scratch::kExtraHeapRequest, request.extra_heap_size);
  registers.Write(scratch::kHostFlag, request.host_flag);
  // The handshake is written after the registers that it announces, and the block's address is
  // read only after the answer: before that the register need not hold it.
  registers.Write(scratch::kHandshake, wire::kHandshake);
  vrn::AwaitScratch(scratch::kHandshake, wire::kHandshakeAnswer);
  return hal::Address(registers.Read(scratch::kStartupBlock));
}

wire::StartupBlock ReadStartupBlock(hal::Address address) {
  const vrn::ScopedHostRecord startup_block(address, sizeof(wire::StartupBlock));
  VRN_ASSERT(startup_block);
  // Returned by value, because the record is released when this function ends and its bytes must
  // not be used afterwards.
  return *base::Load<wire::StartupBlock>(startup_block.bytes());
}

size_t CopyBootArguments(hal::Address first, size_t offered, std::span<uint32_t> destination) {
  // The smaller count wins: with 10 words offered and room for 4, 4 are copied and 4 is returned.
  // Nothing offered, or no room, ends here without touching host memory.
  const auto wanted = destination.first(std::min(offered, destination.size()));
  if (wanted.empty()) return 0;
  const vrn::ScopedHostRecord words(first, wanted.size_bytes());
  if (!words) return 0;
  std::ranges::copy(words.bytes(), std::as_writable_bytes(wanted).begin());
  return wanted.size();
}

/// Maps a region of the host's for good. One that is missing or is not host memory is empty.
vrn::AddressRange Adopt(uint32_t address, uint32_t size) {
  const hal::Address base(address);
  // The window is tested before wiring, so a bad region never reaches the MMU. A failed wiring
  // gives the same empty range as a missing region, and callers need only look at the size.
  if (size == 0 || !vrn::InHostWindow(base, size)) return {};
  if (CMMU::instance->WireShared(base, size, CMMU::kTopLevel, __LINE__) != 0) return {};
  return {base, size};
}

}  // namespace

vrn::HostConfiguration RealChannelCreateTarget(CObject* parent,
                                               const vrn::StartupRequest& request) {
  IOProcessorInit(vrn::UncachedChannelHooks(lock_context));
  uint32_t channel_count = 0;
  const uint32_t table_size = ChannelTableSizeGet(&channel_count);

  const hal::Address block_address = AskHost(channel_count, table_size, request);
  const wire::StartupBlock block = ReadStartupBlock(block_address);
  const size_t boot_argument_count = CopyBootArguments(
      block_address + sizeof(block), block.boot_argument_count, request.boot_arguments);

  const auto log_buffer = Adopt(block.log_buffer_address, block.log_buffer_size);
  // The range that is checked and wired covers at least the table's own size: for a table of 3000
  // bytes and a stated region of 2000, it is 3000 bytes.
  const auto table_region =
      Adopt(block.table_address, std::max(table_size, block.table_region_size));
  const auto extra_heap = Adopt(block.extra_heap_base, block.extra_heap_size);
  // From here on a ScopedHostRecord that touches the extra heap is refused. The start-up block and
  // the boot arguments were read earlier and are not held to this.
  vrn::SetOwnHostMemory(extra_heap);

  const hal::Address table = ChannelTableCreate(table_region.base);
  VRN_ASSERT(table);
  RealChannelCreate(parent, channel_count, table, /*host=*/false, request.priority);
  // The address comes before the handshake, so that a host which waits for the handshake finds the
  // address already in place.
  CGPIOManager::instance->Write(scratch::kTableAddress, base::Low32(table.value()));
  CGPIOManager::instance->Write(scratch::kHandshake, wire::kHandshake);

  return {.physical_base = block.physical_base,
          .shared_memory = {hal::Address(block.shared_base), block.shared_size},
          .extra_heap = extra_heap,
          .platform_id = block.platform_id,
          .log_buffer = log_buffer,
          .log_slot_size = block.log_slot_size,
          .boot_argument_count = boot_argument_count};
}

void vrn::WaitForHostGo() { AwaitScratch(scratch::kGo, wire::kHandshake); }

// This clears the very register that WaitForHostGo polls, so it belongs after that wait.
void vrn::AcknowledgeHostGo() { CGPIOManager::instance->Write(scratch::kGo, 0); }

void RealChannelCreate(CObject* parent, size_t channel_count, hal::Address table, bool host,
                       int priority) {
  directory.Build(table, channel_count, [&](uint32_t group, auto channels) {
    if (host) vrn::AdjustForHost(channels);
    // Just one manager exists for a group here, and it goes into the first member, target, even
    // when host is true. The lookups below therefore read only that member.
    return vrn::ChannelDirectory::Managers{new CRealChannel(
        parent->NameAppend("ChMan", group), parent, priority, host, group, channels)};
  });
}

int RealChannelGet(const char* name, CChannelManager** manager, int* index) {
  const auto* const row = directory.Find(name);
  if (!row) return -1;
  *manager = row->managers.target;
  *index = row->index;
  return 0;
}

CChannelManager* RealChannelManagerTargetGet(const char* name) {
  const auto* const row = directory.Find(name);
  return row ? row->managers.target : nullptr;
}

int RealChannelIndexTargetGet(const char* name) {
  const auto* const row = directory.Find(name);
  return row ? row->index : 0;
}
