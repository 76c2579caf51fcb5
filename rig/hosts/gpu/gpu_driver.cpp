/*
 * Plays the host's side of the firmware interface: it lays out the shared records at construction,
 * sends the init word, then feeds and drains the rings. Records live in host memory and are linked
 * by firmware addresses, which `FirmwareAddress` makes and `BusOf` turns back. For a host-mapped
 * image the addresses come from a fixed view; otherwise each shared buffer also gets a row in the
 * region list. The waiting methods run the board until their condition holds or the limit is
 * reached.
 */
#include "rig/hosts/gpu/gpu_driver.h"

#include <cstring>

#include "gpufw/wire/board.h"
#include "gpufw/wire/registers.h"
#include "kernel/wire/handoff.h"

namespace rig {

namespace wire = gpufw::wire;
namespace board = gpufw::wire::board;

namespace {

constexpr uint64_t kPage = wire::kMapPageSize;
constexpr uint64_t kLogEntry = sizeof(wire::GfxLogEntry), kLogText = sizeof(wire::GfxLogText);
// Keeps the low 44 bits of an address.
constexpr uint64_t kAddressMask = (uint64_t{1} << 44) - 1;
constexpr uint64_t kHandoffMagic = 0x4B1D'0000'0000'0002;

}  // namespace

// The mapper has to be set before `Lay`, which makes the first allocations. It gives each buffer
// its place in the host-mapped view, cut to 44 bits: a buffer 0x4000 into host memory lies 0x4000
// into the view.
GpuDriver::GpuDriver(Coprocessor& gpu, Options options) : gpu_(gpu), options_(options) {
  if (options_.host_mapped) {
    gpu_.host().buffers().SetMapper([](const HostBuffer& buffer) {
      return (board::kHostMappedView + (buffer.address - board::kHostMemory)) & kAddressMask;
    });
  }
  Lay();
}

// Both views cover host memory linearly, so only the base differs between the two kinds of image.
uint64_t GpuDriver::FirmwareAddress(uint64_t bus_address) const {
  const uint64_t view = options_.host_mapped ? board::kHostMappedView : board::kFirmwareView;
  return view + (bus_address - board::kHostMemory);
}

// A host-mapped image is told where the init data lies in its view, the other kind gets the
// buffer's own address.
uint64_t GpuDriver::InitWord() const {
  const uint64_t address =
      options_.host_mapped ? FirmwareAddress(init_) & kAddressMask : init_.address;
  return wire::gfx_msgs::InitWord(address);
}

// `count` is a number already seen, and the wait ends at the first notification beyond it. The
// counter is not reset by `SendInit`, so read it before the action that should raise one.
void GpuDriver::AwaitNotifications(uint64_t count, Duration limit) {
  gpu_.host().board().RunUntil([&] { return notifications_ > count; }, limit,
                               "a notification on gfx_msgs");
}

void GpuDriver::AwaitReady(Duration limit) {
  gpu_.host().board().RunUntil([&] { return control().firmware_ready == 1; }, limit,
                               "the firmware's ready word");
}

// Sizes are rounded up to whole map pages, so one byte over a page takes two. Small records
// therefore never share a page, and each region row covers one buffer alone.
HostBuffer GpuDriver::Shared(uint64_t size) {
  const uint64_t pages = (size + kPage - 1) / kPage;
  HostBuffer buffer = gpu_.host().Allocate(pages * kPage);
  if (!options_.host_mapped)
    AddRegion(FirmwareAddress(buffer), buffer.address, static_cast<uint16_t>(pages), true);
  return buffer;
}

// The row is stored before the count that makes it part of the list. `bus_address` is kept in
// units of `kPhysicalUnit`, so it should be a multiple of that.
void GpuDriver::AddRegion(uint64_t firmware_address, uint64_t bus_address, uint16_t pages,
                          bool cacheable) {
  wire::GfxInitRegion row{};
  row.virtual_address = firmware_address;
  row.physical_units = static_cast<uint32_t>(bus_address / wire::GfxInitRegion::kPhysicalUnit);
  row.pages = pages;
  row.flags = static_cast<uint16_t>(wire::GfxInitRegion::kCacheable.of(cacheable));
  gpu_.host().board().bus().Store(regions_.address + region_rows_ * sizeof row, row);
  init().region_count = ++region_rows_;
}

// `pointers` refers to a member of a record already in shared memory, so these assignments publish
// the ring directly.
void GpuDriver::LayRing(wire::GfxRingPointers& pointers, uint64_t entries_size) {
  pointers.indices = FirmwareAddress(Shared(sizeof(wire::GfxRingIndices)));
  pointers.entries = FirmwareAddress(Shared(entries_size));
}

/// In this order, which fixes every record's address.
void GpuDriver::Lay() {
  LayInitData();
  LayRootRecord();
  LayMapRing();
  LayWindows();
  LayHandoff();
}

// The init data and region list come from `Allocate`, not `Shared`, because `Shared` may call
// `AddRegion`, which writes to both. They must exist before the first shared buffer.
void GpuDriver::LayInitData() {
  init_ = gpu_.host().Allocate(wire::kInitDataSize);
  regions_ = gpu_.host().Allocate(wire::kRegionListSize);
  init().region_list = regions_.address;
  init().host_mapped = options_.host_mapped ? 1 : 0;

  root_ = Shared(sizeof(wire::GfxRootRecord));
  control_ = Shared(sizeof(wire::GfxControlRecord));
  config_ = Shared(sizeof(wire::GfxConfigRecord));
  map_ring_ = Shared(sizeof(wire::GfxMapRing));
  init().root = FirmwareAddress(root_);
  init().control = FirmwareAddress(control_);
  init().map_ring = FirmwareAddress(map_ring_);
  // An empty power-up sequence: its first entry ends it.
  init().init_sequence = FirmwareAddress(Shared(sizeof(wire::GfxInitSequenceEntry)));
}

// The 40-byte host ring entries match the stride that `PushEntry` uses. The log keeps all its
// queues in one block each for indices, entries and texts, which `ReadLog` steps through by queue
// number.
void GpuDriver::LayRootRecord() {
  wire::GfxRootRecord& record = root();
  for (wire::GfxRingPointers& ring : record.host_rings) LayRing(ring, wire::kRingEntries * 40);
  LayRing(record.event_ring, wire::kRingEntries * 64);
  LayRing(record.trace, wire::kRingEntries * sizeof(wire::GfxTraceRecord));
  LayRing(record.statistics, wire::kRingEntries * sizeof(wire::GfxStatsEntry));
  log_indices_ = Shared(wire::kLogQueues * sizeof(wire::GfxRingIndices));
  log_entries_ = Shared(wire::kLogQueues * wire::kRingEntries * kLogEntry);
  log_texts_ = Shared(wire::kLogQueues * wire::kRingEntries * kLogText);
  record.log = {FirmwareAddress(log_indices_), FirmwareAddress(log_entries_)};
  record.log_texts = FirmwareAddress(log_texts_);
  fault_ = Shared(sizeof(wire::GfxFaultRecord));
  power_ = Shared(sizeof(wire::GpuPowerRecord));
  utilisation_ = Shared(sizeof(wire::GfxUtilisationRecord));
  record.fault_record = FirmwareAddress(fault_);
  record.power_record = FirmwareAddress(power_);
  record.utilisation = FirmwareAddress(utilisation_);
  record.configuration = FirmwareAddress(config_);
  sample_ring_ = Shared(kPage);
}

void GpuDriver::LayMapRing() {
  map_indices_ = Shared(sizeof(wire::GfxRingIndices));
  map_rows_ = Shared(wire::kRingEntries * sizeof(wire::GfxInitRegion));
  At<wire::GfxMapRing>(map_ring_) = {.indices = FirmwareAddress(map_indices_),
                                     .rows = FirmwareAddress(map_rows_),
                                     .halt_token = 0x5A17'0C0D'E5};
}

// Physical address and size are set for every image, but the virtual address only for a
// host-mapped one; otherwise that field is left as it was.
void GpuDriver::LayWindows() {
  const auto window = [&](wire::Window row, uint64_t physical, uint64_t size, uint64_t mapped) {
    wire::GfxWindowRow& entry = config().windows[static_cast<uint32_t>(row)];
    entry.physical = physical;
    entry.size = static_cast<uint32_t>(size);
    if (options_.host_mapped) entry.virtual_address = mapped;
  };
  window(wire::Window::kPower, board::kPowerRegisters, board::kPowerRegistersSize,
         board::kMappedPower);
  window(wire::Window::kMain, board::kMainRegisters, board::kMainRegistersSize, board::kMappedMain);
  window(wire::Window::kUnits, board::kUnitRegisters, board::kUnitRegistersSize,
         board::kMappedUnits);
}

// These two pages are not entered in the region list. The image learns their bus addresses through
// patched values instead of the init data.
void GpuDriver::LayHandoff() {
  handoff_ = gpu_.host().Allocate(kPage);
  contexts_ = gpu_.host().Allocate(kPage);
  auto& handoff = At<ZmhHandoff>(handoff_);
  handoff.magic = handoff.magic_check = kHandoffMagic;
  handoff.current_context = ZmhHandoff::kNoContext;
  gpu_.loader().Patch("ZmhB", handoff_.address);
  gpu_.loader().Patch("GptB", contexts_.address);
  gpu_.loader().Patch("GptS", ZmhHandoff::kContexts);
}

void GpuDriver::SendInit() {
  // A boot forgets the listeners, so the notifications are counted from the init word on.
  gpu_.host().Listen(wire::kMessagesEndpoint, [this](uint64_t word) {
    if (word == wire::gfx_msgs::kNotification) ++notifications_;
  });
  // The ready word of an earlier boot must not answer for this one.
  base::WriteOnce(control().firmware_ready, 0u);
  // Goes last, so that the listener is in place and the ready word is cleared before the firmware
  // can answer.
  gpu_.host().Send(wire::kMessagesEndpoint, InitWord());
}

// Entries have a fixed 40 bytes: a shorter one is padded with zeros, so 24 bytes leave 16 zero,
// and a longer one is cut. Only the ring changes here; unlike `RequestMapping`, this sends no word
// to the firmware.
void GpuDriver::PushEntry(uint32_t ring, std::span<const std::byte> bytes) {
  Bus& bus = gpu_.host().board().bus();
  const wire::GfxRingPointers pointers = root().host_rings[ring];
  auto& indices = bus.At<wire::GfxRingIndices>(BusOf(pointers.indices));
  std::byte entry[40] = {};
  std::memcpy(entry, bytes.data(), std::min<size_t>(bytes.size(), sizeof entry));
  const uint64_t entries = BusOf(pointers.entries);
  bus.StoreBytes(entries + indices.write * 40, entry);
  // Advanced after the entry is stored, so the index never covers a slot that is still unwritten.
  indices.write = wire::RingNext(indices.write);
}

uint32_t GpuDriver::RingRead(uint32_t ring) {
  const uint64_t indices = BusOf(root().host_rings[ring].indices);
  return gpu_.host().board().bus().At<wire::GfxRingIndices>(indices).read;
}

// The lambda reads both indices afresh on each check through the reference, so entries pushed
// during the wait have to be drained too.
void GpuDriver::AwaitRingDrained(uint32_t ring, Duration limit) {
  const uint64_t address = BusOf(root().host_rings[ring].indices);
  auto& indices = gpu_.host().board().bus().At<wire::GfxRingIndices>(address);
  gpu_.host().board().RunUntil([&] { return indices.read == indices.write; }, limit,
                               "the firmware to drain a host ring");
}

// Row first, then index, then the interrupt word, so the firmware finds a complete row when it is
// woken.
void GpuDriver::RequestMapping(const wire::GfxInitRegion& row) {
  auto& indices = At<wire::GfxRingIndices>(map_indices_);
  gpu_.host().board().bus().Store(map_rows_.address + indices.write * sizeof row, row);
  indices.write = wire::RingNext(indices.write);
  gpu_.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Word(wire::gfx_ints::kMapRequests));
}

uint32_t GpuDriver::MapRingRead() { return At<wire::GfxRingIndices>(map_indices_).read; }

// Drains each queue in turn, so the lines are ordered within a queue but not by time across
// queues. Every line also goes into `log_`, where `AwaitLog` can still find it after another
// caller has read it.
std::vector<GpuDriver::LogLine> GpuDriver::ReadLog() {
  Bus& bus = gpu_.host().board().bus();
  std::vector<LogLine> lines;
  for (uint32_t queue = 0; queue < wire::kLogQueues; ++queue) {
    auto& indices = bus.At<wire::GfxRingIndices>(log_indices_.address + queue * 32);
    while (indices.read != indices.write) {
      // The texts of all queues form one array: index 3 of queue 2 is slot 2 * `kRingEntries` + 3.
      const uint64_t slot = uint64_t{queue} * wire::kRingEntries + indices.read;
      const auto text = bus.Load<wire::GfxLogText>(log_texts_.address + slot * kLogText);
      // `strnlen` bounds the length, as a text that fills its field may have no terminator.
      lines.push_back({queue, text.number, text.time,
                       std::string(text.text, strnlen(text.text, sizeof text.text))});
      log_.push_back(lines.back());
      // Moving the read index gives the slot back, so the text must have been copied by now.
      indices.read = wire::RingNext(indices.read);
    }
  }
  return lines;
}

// `log_matched_` carries over between calls, so each line is examined once. If the second of three
// lines matches, the cursor stops at 2, and a later call for the first line's text waits for a new
// one. Wait for lines in the order they are expected.
GpuDriver::LogLine GpuDriver::AwaitLog(std::string_view text, Duration limit) {
  std::optional<LogLine> found;
  gpu_.host().board().RunUntil(
      [&] {
        ReadLog();
        for (; log_matched_ < log_.size() && !found; ++log_matched_) {
          if (log_[log_matched_].text.find(text) != std::string::npos) found = log_[log_matched_];
        }
        return found.has_value();
      },
      limit, "a line of the firmware log");
  return *found;
}

// Reading consumes: each record is returned once, and a second call yields only what was added
// since.
std::vector<wire::GfxStatsEntry> GpuDriver::ReadStatistics() {
  Bus& bus = gpu_.host().board().bus();
  const wire::GfxRingPointers pointers = root().statistics;
  auto& indices = bus.At<wire::GfxRingIndices>(BusOf(pointers.indices));
  std::vector<wire::GfxStatsEntry> records;
  while (indices.read != indices.write) {
    records.push_back(bus.Load<wire::GfxStatsEntry>(BusOf(pointers.entries) +
                                                    indices.read * sizeof(wire::GfxStatsEntry)));
    indices.read = wire::RingNext(indices.read);
  }
  return records;
}

// Works like `ReadStatistics` on the trace ring. Nothing is kept in the driver, unlike log lines,
// so the caller must hold on to the result.
std::vector<wire::GfxTraceRecord> GpuDriver::ReadTrace() {
  Bus& bus = gpu_.host().board().bus();
  const wire::GfxRingPointers pointers = root().trace;
  auto& indices = bus.At<wire::GfxRingIndices>(BusOf(pointers.indices));
  std::vector<wire::GfxTraceRecord> records;
  while (indices.read != indices.write) {
    records.push_back(bus.Load<wire::GfxTraceRecord>(BusOf(pointers.entries) +
                                                     indices.read * sizeof(wire::GfxTraceRecord)));
    indices.read = wire::RingNext(indices.read);
  }
  return records;
}

}  // namespace rig
