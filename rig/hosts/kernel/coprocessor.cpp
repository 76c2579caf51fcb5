/*
 * Powers a co-processor up and down and measures how much of its fixed memory a running image has
 * needed. Construction wires one core to its wrapper, mailbox, loader and host, and feeds the
 * mailbox's interrupt levels into the wrapper. A cold start clears power and host state before it
 * loads and starts the image, while a wake restarts what memory still holds. Booting and waking
 * both end by waiting for the host's handshake. The measurement joins the stack figures that the
 * firmware reports with a scan of its memory for non-zero bytes, so it needs an image that can
 * answer.
 */
#include "rig/hosts/kernel/coprocessor.h"

#include <algorithm>

#include "kernel/core/wire/statistics.h"

namespace rig {
namespace {

ImageInfo WithDefaults(ImageInfo image) {
  if (image.virtual_base == 0) image.virtual_base = kernel::wire::kImageOffset;
  if (image.midr == 0) image.midr = CoprocessorLayout::kDefaultMidr;
  return image;
}

// Called while host_ is being initialized, so that the range is on the bus before the host
// receives it.
KernelHost::Memory AsRam(Bus& bus, KernelHost::Memory memory) {
  if (!bus.TryBytes(memory.base, memory.size)) bus.AddRam("host memory", memory.base, memory.size);
  return memory;
}

bool Written(std::span<const std::byte> bytes) {
  return std::ranges::any_of(bytes, [](std::byte b) { return b != std::byte{0}; });
}

/// The heap's first block keeps its header and its free-list links at the bottom of the pool.
constexpr uint64_t kFirstBlockWords = 32;

uint64_t HeapReach(std::span<const std::byte> heap) {
  const auto above = heap.subspan(std::min<uint64_t>(kFirstBlockWords, heap.size()));
  const auto lowest = std::ranges::find_if(above, [](std::byte b) { return b != std::byte{0}; });
  // Measured from the lowest non-zero byte up to the top: in a heap of 4096 bytes with that byte
  // at offset 1024, the reach is 3072. A heap that is zero above the first block gives 0.
  return above.end() - lowest;
}

uint64_t TablesWritten(std::span<const std::byte> tables, uint64_t table_size) {
  uint64_t count = 0;
  // A partial table at the end is not counted, which agrees with the rounding-down division that
  // gives the totals. `table_size` must not be 0, or the loop would never advance.
  for (uint64_t offset = 0; offset + table_size <= tables.size(); offset += table_size) {
    count += Written(tables.subspan(offset, table_size));
  }
  return count;
}

}  // namespace

// The mailbox's callback uses wrapper_, which is declared earlier and therefore built first. Keep
// that order in the class.
Coprocessor::Coprocessor(Board& board, const CoprocessorLayout& layout)
    : core_(Core::Make(board, WithDefaults(layout.image))),
      wrapper_(*core_, layout.wrapper_base, layout.cpu_control_base),
      mailbox_(board, layout.wrapper_base,
               [this](uint32_t id, bool level) { wrapper_.SetLevel(id, level); }),
      loader_(*core_),
      host_(*core_, mailbox_, AsRam(board.bus(), layout.host_memory)) {}

void Coprocessor::Start() {
  PowerOff();
  host_.Reset();
  loader_.Load();
  loader_.Start();
}

void Coprocessor::Boot() {
  Start();
  host_.AwaitBoot();
}

void Coprocessor::Sleep(PowerValue value) {
  host_.management().RequestPower(value);
  // The core has a few instructions left to run. A pending interrupt may keep it from ever waiting.
  static_cast<void>(
      core_->board().TryRunUntil([this] { return core_->state() == Core::State::kWaiting; }, 1ms));
  // Power goes even if the core never reached its wait: the attempt gives up after 1 ms and its
  // result is dropped.
  PowerOff();
}

void Coprocessor::PowerOff() {
  core_->PowerOff();
  wrapper_.LosePower();
  mailbox_.Reset();
}

// Neither reloads the image nor resets the host, so buffers agreed on before the sleep are still
// known to the host.
void Coprocessor::Wake() {
  loader_.Start();
  host_.AwaitBoot();
}

MemoryUse Coprocessor::MeasureMemoryUse(uint64_t table_size) {
  namespace channel = kernel::wire::statistics;
  MemoryUse use{};
  const Report report = host_.reports().Refresh();
  const ReportChannel& used = report[channel::kUsedStack];
  const ReportChannel& sizes = report[channel::kTotalStack];
  // The two channels are matched by row, and rows beyond the shorter one are ignored.
  for (size_t row = 0; row < used.values.size() && row < sizes.values.size(); ++row) {
    if (used.values[row].name.empty()) continue;
    use.stacks.push_back({used.values[row].name, used.values[row].value, sizes.values[row].value});
  }

  // A native image's heap is poisoned where it is free.
  if (core_->board().options().core_kind != CoreKind::kEmulated) return use;
  Bus& bus = core_->board().bus();
  const auto bytes_of = [&](const char* section) {
    const Extent extent = core_->Section(section);
    return bus.Bytes(extent.address, extent.size);
  };
  const std::span<const std::byte> heap = bytes_of("_mrl_heap");
  use.heap_size = heap.size();
  use.heap_reach = HeapReach(heap);
  const std::span<const std::byte> boot = bytes_of("_mrl_boot");
  use.boot_tables = boot.size() / table_size;
  use.boot_tables_used = TablesWritten(boot, table_size);
  const std::span<const std::byte> tables = bytes_of("_mrl_page_tables");
  use.page_tables = tables.size() / table_size;
  use.page_tables_used = TablesWritten(tables, table_size);
  return use;
}

}  // namespace rig
