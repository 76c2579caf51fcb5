// The GPU image's ways in, as the guarded image that reaches host memory through the host's own
// mappings: device-control entries, kicks of every ring, the words of "gfx_ints", the map-request
// ring's rows, flush entries and indices, and compute work: the work ring's entries and indices,
// the work channel, its ring of command pointers, the command record and its control list, bent
// before the kick or rewritten while the firmware works on them.
//
// Each way that bends work gives its channel up afterwards, as a driver that recovers would, and
// lays the next work on a fresh channel and stamp row: the firmware's view of a bent channel is
// not the host's any more. The work arena is laid out afresh when it is three quarters full.
#include <cstring>

#include "gpufw/wire/messages.h"
#include "gpufw/wire/shared_layout.h"
#include "gpufw/wire/work_layout.h"
#include "kernel/wire/handoff.h"
#include "rig/fuzz/hostile_host.h"
#include "rig/hosts/gpu/gpu_board.h"
#include "rig/hosts/gpu/gpu_work.h"

namespace rig {
namespace {

namespace wire = gpufw::wire;

constexpr uint32_t kComputeMaster = 2;
/// The stamp rows that the work ways take in turn; the main job's check has row 0.
constexpr uint32_t kFirstRow = 8, kRows = wire::kDagRows - kFirstRow;
constexpr uint32_t kChannelRing = 16;
/// The compute command's record, by its layout.
constexpr wire::CommandLayout kCompute =
    wire::kCommandLayouts[static_cast<uint32_t>(wire::CommandType::kCompute)];
/// The context whose flush entry covers the firmware's own space.
constexpr uint32_t kOwnSpace = ZmhHandoff::kContexts;

class GpuTarget final : public HostileTarget {
 public:
  explicit GpuTarget(Board& board) : board_(board), gpu_(board, "gpufw_b"), work_(gpu_) {
    board_.AddReporter([this] { return Describe(); });
  }

  void Boot() override {
    // As the host's driver runs it: the periodic check every millisecond, looking for hung work.
    wire::GfxConfigRecord& config = gpu_.driver().config();
    config.check_enabled = 1;
    config.check_period = 1;
    config.progress_checking = 1;
    config.progress_interval = 1'000;
    // The recovery from a fatal fault resets the firmware's threads in every other boot: both are
    // the driver's to choose.
    gpu_.driver().control().thread_reset = board_.options().seed % 2;
    // A bent list may start a unit that already runs; on valid work that is the firmware's fault.
    gpu_.gpu().data_masters().OnBusyStart([this] {
      if (!bent_work_) Fail("a data master was started on a busy sub-queue");
    });
    gpu_.Boot();
    gpu_.driver().SendInit();
    gpu_.driver().AwaitReady();
    flush_range_ = work_.Buffer(wire::kMapPageSize);
    confine_ = ArenaConfinement(bus(), work_.arena().address, GpuWork::kArenaSize, work_.Fw(0));
    laid_out_ = work_.Taken();
  }

  std::vector<Way> Ways() override {
    return {
        {"device-control entry", 100, [this](Mutator& m) { SendDeviceControl(m, true); }},
        {"entry as it stands", 20, [this](Mutator& m) { SendDeviceControl(m, false); }},
        {"kick", 30, [this](Mutator& m) { Kick(m); }},
        {"gfx_ints word", 20, [this](Mutator& m) { SendWord(m); }},
        {"map request", 40, [this](Mutator& m) { RequestFlush(m); }},
        {"map ring indices", 1, [this](Mutator& m) { BendMapIndices(m); }},
        {"work as it stands", 20, [this](Mutator& m) { SendWork(m, Bend::kNone); }},
        {"work entry", 30, [this](Mutator& m) { SendWork(m, Bend::kEntry); }},
        {"work ring indices", 10, [this](Mutator& m) { SendWork(m, Bend::kRingIndices); }},
        {"work channel", 30, [this](Mutator& m) { SendWork(m, Bend::kChannel); }},
        {"command pointer", 20, [this](Mutator& m) { SendWork(m, Bend::kCommandPointer); }},
        {"command record", 30, [this](Mutator& m) { SendWork(m, Bend::kRecord); }},
        {"control list", 30, [this](Mutator& m) { SendWork(m, Bend::kList); }},
    };
  }

  void Settle() override {
    board_.RunFor(board_.Jitter(100us));
    // The host's driver writes no entry into a full ring: it waits for the firmware to drain it.
    (void)board_.TryRunUntil([&] { return Drained() || gpu_.health().FaultReported(); }, 5ms);
    RecoverFromFault();
    (void)gpu_.driver().ReadLog();
    (void)work_.ReadEvents();
  }

  /// A "gfx_ints" word of a type that the link does not know stops the processor; so does a
  /// flush that the guarded section refuses: a context beyond the table, or one whose entry the
  /// host has not marked; a work command whose stamp value does not follow its row's last, or
  /// that retires out of order, or whose polled barriers are not barriers in the ring; and a
  /// list that unmaps a context's space wrongly.
  ///
  /// Work bent once (and a bent flush request) may stop it later, on valid work: a stale entry of a
  /// bent ring index kicks a channel again with an old write index, and its old commands come back
  /// with old stamps.
  std::optional<std::string> PrescribedStop(std::string_view failure, std::string_view) override {
    static constexpr std::string_view kAlways[] = {"\"Unknown msg type!\""};
    static constexpr std::string_view kFlushes[] = {
        "\"Unable to perform secure cache flush, invalid context ID:0x",
        "\"Unable to perform secure cache flush, MRL_status:0x", "\"UAT bad flush: "};
    static constexpr std::string_view kWork[] = {
        "\"DAG: Non Sequential Stamp Updates seen entryIdx ",
        "\"Noncontig stamp value retire: stampAddress ",
        "\"Attempting to unmap GPU VA for context ID 0!\"",
        "\"Attempting to unmap a GPU VA when no mapping exists!\"",
        "\"Failed to switch TTBR0 for context ID ",
        "\"command type is "};
    std::optional<std::string> stop = Kind(failure, kAlways);
    // Only the map ways write rows, but a row may wait for a later wake.
    if (!stop) stop = Kind(failure, kFlushes);
    if (!stop && bent_work_) stop = Kind(failure, kWork);
    return stop;
  }

  /// A cache clean on the device-control ring, and a compute job on a channel of its own that
  /// comes back with its stamp.
  void CheckMainJob() override {
    wire::ValueArguments clean{};
    clean.type = static_cast<uint32_t>(wire::DeviceControl::kCacheClean);
    gpu_.driver().DeviceControl(clean, 1);
    gpu_.driver().AwaitRingDrained(wire::kDeviceControlRing);
    MakeRoom();
    // A fresh channel takes the row over at its first value, so each check's value is new.
    const uint32_t value = ++main_value_;
    GpuWork::Channel& channel = work_.AddChannel(kComputeMaster, 0, 0, kChannelRing);
    work_.Push(channel, work_.Compute(channel, {.value = value, .work_us = 20}));
    work_.Kick(channel);
    board_.RunUntil(
        [&] {
          RecoverFromFault();
          (void)gpu_.driver().ReadLog();
          return work_.Stamp(0) == value;
        },
        kReplyLimit, "the main job's stamp");
  }

 private:
  enum class Bend { kNone, kEntry, kRingIndices, kChannel, kCommandPointer, kRecord, kList };

  /// The first of `texts` that the failure quotes, as far as the text goes: the kind of stop,
  /// without the values that it prints.
  static std::optional<std::string> Kind(std::string_view failure,
                                         std::span<const std::string_view> texts) {
    for (const std::string_view text : texts) {
      if (failure.find(text) == std::string_view::npos) continue;
      std::string kind(text.substr(1));
      if (kind.ends_with("0x")) kind.resize(kind.size() - 2);
      while (!kind.empty() && (kind.back() == '"' || kind.back() == ' ' || kind.back() == ':'))
        kind.pop_back();
      return kind;
    }
    return std::nullopt;
  }

  Bus& bus() { return board_.bus(); }
  std::span<std::byte> Bytes(uint64_t bus_address, uint64_t length) {
    return bus().Bytes(bus_address, length);
  }
  wire::GfxRingIndices& Indices(uint64_t firmware_address) {
    return bus().At<wire::GfxRingIndices>(gpu_.driver().BusOf(firmware_address));
  }

  void SendDeviceControl(Mutator& m, bool mutate) {
    wire::GfxDeviceControlEntry entry{};
    entry.type =
        static_cast<uint32_t>(wire::kFirstDeviceControl +
                              m.Below(wire::kLastDeviceControl - wire::kFirstDeviceControl + 1));
    std::vector<std::byte> bytes(sizeof entry);
    std::memcpy(bytes.data(), &entry, sizeof entry);
    if (mutate) {
      m.MutateBytes(bytes, sizeof entry);
      bytes.resize(sizeof entry);
    }
    std::memcpy(&entry, bytes.data(), sizeof entry);
    if (!Drained()) return;
    gpu_.driver().DeviceControl(entry, static_cast<uint32_t>(m.Below(wire::kHostRings)));
  }

  /// Bent work may fault the GPU: the firmware then reports it and waits for the host, which
  /// takes note, sets the recovery words back and acknowledges, as its driver does.
  /// For a finding: the fault record as the host sees it and the end of the firmware's log.
  std::string Describe() {
    constexpr size_t kLines = 16;
    const wire::GfxFaultRecord& fault = gpu_.driver().fault();
    std::string text = rig::Format(
        "fault record: state %u, fatal %u, hang found %u, data master %u, sub-queue %u\n",
        fault.state, fault.fatal, fault.hang_found, fault.data_master, fault.subqueue);
    (void)gpu_.driver().ReadLog();
    const auto& log = gpu_.driver().log();
    for (size_t i = log.size() > kLines ? log.size() - kLines : 0; i < log.size(); ++i)
      text += "  firmware: " + log[i].text + "\n";
    return text;
  }

  void RecoverFromFault() {
    // The statistics and event rings, which a fault's record and event join, are read as the
    // driver reads them.
    (void)gpu_.driver().ReadStatistics();
    (void)work_.ReadEvents();
    if (!gpu_.health().FaultReported()) return;
    gpu_.health().AcknowledgeFault(
        {work_.state_record(0), work_.state_record(1), work_.state_record(2)});
  }

  bool Drained() {
    for (const uint32_t ring : {wire::kDeviceControlRing, kComputeMaster}) {
      const auto& words = Indices(gpu_.driver().root().host_rings[ring].indices);
      if (words.read != words.write) return false;
    }
    return true;
  }

  void Kick(Mutator& m) {
    const uint32_t ring =
        static_cast<uint32_t>(m.OneIn(4) ? m.Interesting(8) : m.Below(wire::kHostRings));
    gpu_.driver().Kick(ring);
  }

  /// Mostly a word of a known type with a bent payload; now and then one of any type, which
  /// stops the processor.
  void SendWord(Mutator& m) {
    static constexpr wire::gfx_ints::Type kTypes[] = {
        wire::gfx_ints::kKickType, wire::gfx_ints::kMapRequests, wire::gfx_ints::kHaltRequest};
    const auto type = m.Pick(std::span<const wire::gfx_ints::Type>(kTypes));
    uint64_t word = wire::gfx_ints::Word(
        type, m.MutateWord(m.Below(wire::kHostRings), wire::gfx_ints::kType.shift));
    if (m.OneIn(64)) word = m.MutateWord(word, 56);
    gpu_.host().Send(wire::kInterruptsEndpoint, word);
  }

  ZmhHandoff& handoff() { return bus().At<ZmhHandoff>(gpu_.driver().handoff_address()); }

  /// The host marks a context's flush entry over a buffer of its own and asks for the flush in a
  /// map-request row. The row's mapping fields, which a guarded image does not read, and the
  /// entry's range are bent; now and then the row names another context than the marked one, or
  /// the entry is left unmarked, which stops the processor.
  void RequestFlush(Mutator& m) {
    // One request at a time: a second row for a context whose entry the first row has already
    // made done would find it unmarked.
    if (MapRingPending()) return;
    const uint32_t context = m.OneIn(2) ? kOwnSpace : static_cast<uint32_t>(m.Below(kOwnSpace));
    ZmhHandoff::FlushEntry& entry = handoff().flushes[context];
    entry.address = gpu_.driver().FirmwareAddress(flush_range_);
    entry.size = wire::kMapPageSize;
    switch (m.Below(3)) {
      case 0:
        entry.address = m.MutateAddress(entry.address, entry.size);
        break;
      case 1:
        entry.size = m.MutateLength(entry.size);
        break;
      default:
        break;
    }
    if (!m.OneIn(256)) entry.state = ZmhHandoff::FlushEntry::kRequested;
    wire::GfxInitRegion row{};
    row.context = context;
    row.virtual_address = m.MutateAddress(entry.address, entry.size);
    row.physical_units = static_cast<uint32_t>(m.MutateWord(flush_range_ >> 12, 32));
    row.pages = static_cast<uint16_t>(m.MutateLength(1));
    row.flags = static_cast<uint16_t>(m.MutateWord(wire::GfxInitRegion::kMap.of(1), 16));
    if (m.OneIn(128)) row.context = static_cast<uint32_t>(m.MutateWord(context, 32));
    if (m.OneIn(4)) {
      // The row without its word: the next kick serves it.
      const wire::GfxMapRing& ring = MapRing();
      wire::GfxRingIndices& indices = Indices(ring.indices);
      bus().Store(gpu_.driver().BusOf(ring.rows) + indices.write * sizeof row, row);
      indices.write = wire::RingNext(indices.write);
      gpu_.driver().Kick(static_cast<uint32_t>(m.Below(wire::kHostRings)));
      return;
    }
    gpu_.driver().RequestMapping(row);
  }

  bool MapRingPending() {
    const wire::GfxRingIndices& indices = Indices(MapRing().indices);
    return indices.read != indices.write;
  }

  const wire::GfxMapRing& MapRing() {
    return bus().At<wire::GfxMapRing>(gpu_.driver().BusOf(gpu_.driver().init().map_ring));
  }

  /// The host's write index of the map ring moved over rows that it never marked, or the
  /// firmware's read index rewritten; then the host says so and afterwards mends the ring as a
  /// driver that recovers would, with nothing waiting.
  void BendMapIndices(Mutator& m) {
    wire::GfxRingIndices& indices = Indices(MapRing().indices);
    if (m.OneIn(2)) {
      indices.write = static_cast<uint32_t>(m.MutateWord(indices.write, 32));
    } else {
      indices.read = static_cast<uint32_t>(m.MutateWord(indices.read, 32));
    }
    gpu_.host().Send(wire::kInterruptsEndpoint, wire::gfx_ints::Word(wire::gfx_ints::kMapRequests));
    board_.RunFor(board_.Jitter(200us));
    indices.read &= 0xFF;
    indices.write = indices.read;
  }

  /// Before the arena runs out, the host lays its work out afresh over what it has given up on.
  void MakeRoom() {
    if (work_.Fullness() < 0.75) return;
    work_.Rewind(laid_out_);
    channel_ = nullptr;
  }

  GpuWork::Channel& WorkChannel() {
    MakeRoom();
    if (channel_ == nullptr) {
      channel_ =
          &work_.AddChannel(kComputeMaster, next_level_, kFirstRow + next_row_, kChannelRing);
      next_row_ = (next_row_ + 1) % kRows;
      next_level_ = (next_level_ + 1) % 4;
      value_ = 1;
    }
    return *channel_;
  }

  /// One compute job on the work channel, bent as `bend` says, and its kick.
  void SendWork(Mutator& m, Bend bend) {
    if (!Drained()) return;
    bent_work_ |= bend != Bend::kNone;
    GpuWork::Channel& channel = WorkChannel();
    const uint64_t command = work_.Compute(
        channel, {.value = value_++, .work_us = 1 + static_cast<uint32_t>(m.Below(30))});
    const uint32_t slot = channel.write;
    work_.Push(channel, command);
    // Half the bends come after the kick, while the firmware may be working on what they change.
    // The ring's indices only after the host has written its entry, or it would write it where
    // the bent index says.
    const bool later = bend == Bend::kRingIndices || m.OneIn(2);
    if (!later) BendWork(m, bend, channel, command, slot);
    if (bend == Bend::kEntry) {
      PushBentEntry(m, channel);
    } else {
      work_.Kick(channel);
    }
    if (later) {
      bool bent = false;
      board_.After(board_.Jitter(15us), [&] {
        BendWork(m, bend, channel, command, slot);
        bent = true;
      });
      board_.RunUntil([&] { return bent; }, 1ms, "the host's bend");
    }
    if (bend == Bend::kRingIndices) MendWorkRing();
    if (bend != Bend::kNone) channel_ = nullptr;
  }

  void BendWork(Mutator& m, Bend bend, const GpuWork::Channel& channel, uint64_t command,
                uint32_t slot) {
    GpuDriver& driver = gpu_.driver();
    switch (bend) {
      case Bend::kNone:
      case Bend::kEntry:
        return;
      case Bend::kRingIndices:
        return BendWorkRing(m);
      case Bend::kChannel:
        return MutateInPlace(m, Bytes(channel.record, sizeof(wire::WorkChannel)));
      case Bend::kCommandPointer: {
        uint64_t& pointer = bus().At<uint64_t>(channel.ring + uint64_t{slot} * 8);
        pointer = confine_(m.MutateAddress(pointer, kCompute.size));
        return;
      }
      case Bend::kRecord:
        return MutateInPlace(m, Bytes(driver.BusOf(command), kCompute.size));
      case Bend::kList: {
        const uint64_t record = driver.BusOf(command);
        const uint64_t list = driver.BusOf(bus().Read64(record + kCompute.list));
        const uint32_t length = bus().Read32(record + kCompute.list_length);
        return MutateInPlace(m, Bytes(list, length));
      }
    }
  }

  /// Changes `bytes` in place, keeping their length.
  void MutateInPlace(Mutator& m, std::span<std::byte> bytes) {
    std::vector<std::byte> copy(bytes.begin(), bytes.end());
    m.MutateBytes(copy, bytes.size());
    copy.resize(bytes.size());
    ConfinePointers(bytes, copy);
    std::ranges::copy(copy, bytes.begin());
  }

  /// A bent pointer of the work that now names host memory outside the work arena, where the
  /// host's own records and rings lie, moves into the arena: a host that points the firmware at
  /// its own records spoils them by its own doing.
  void ConfinePointers(std::span<const std::byte> before, std::span<std::byte> after) const {
    for (size_t at = 0; at + 8 <= std::min(before.size(), after.size()); ++at) {
      uint64_t was, now;
      std::memcpy(&was, before.data() + at, 8);
      std::memcpy(&now, after.data() + at, 8);
      if (was == now || !confine_.InArena(was)) continue;
      now = confine_(now);
      std::memcpy(after.data() + at, &now, 8);
    }
  }

  /// The channel's entry on the compute ring, with its kind, channel, write index, record or
  /// clean flag bent.
  void PushBentEntry(Mutator& m, const GpuWork::Channel& channel) {
    wire::GfxWorkEntry entry{};
    entry.kind = kComputeMaster;
    entry.work_record = work_.Fw(channel.record);
    entry.channel_value = channel.write;
    entry.channel = static_cast<uint8_t>(channel.stamp_index);
    std::vector<std::byte> bytes(sizeof entry);
    std::memcpy(bytes.data(), &entry, sizeof entry);
    const std::vector<std::byte> before = bytes;
    if (m.OneIn(4)) {
      entry.work_record = m.MutateAddress(entry.work_record, sizeof(wire::WorkChannel));
      std::memcpy(bytes.data(), &entry, sizeof entry);
    } else {
      m.MutateBytes(bytes, sizeof entry);
      bytes.resize(sizeof entry);
    }
    ConfinePointers(before, bytes);
    std::memcpy(&entry, bytes.data(), sizeof entry);
    gpu_.driver().PushWork(kComputeMaster, entry);
    gpu_.driver().Kick(m.OneIn(8) ? static_cast<uint32_t>(m.Below(3)) : kComputeMaster);
  }

  /// The host's write index of the compute ring, or the firmware's read index, rewritten.
  void BendWorkRing(Mutator& m) {
    wire::GfxRingIndices& indices =
        Indices(gpu_.driver().root().host_rings[kComputeMaster].indices);
    if (m.OneIn(2)) {
      indices.write = static_cast<uint32_t>(m.MutateWord(indices.write, 32));
    } else {
      indices.read = static_cast<uint32_t>(m.MutateWord(indices.read, 32));
    }
    gpu_.driver().Kick(kComputeMaster);
  }

  /// As a driver that recovers would: nothing waiting on the compute ring.
  void MendWorkRing() {
    board_.RunFor(board_.Jitter(200us));
    wire::GfxRingIndices& indices =
        Indices(gpu_.driver().root().host_rings[kComputeMaster].indices);
    indices.read &= 0xFF;
    indices.write = indices.read;
  }

  Board& board_;
  GpuBoard gpu_;
  GpuWork work_;
  GpuWork::Mark laid_out_;
  uint64_t flush_range_ = 0;
  ArenaConfinement confine_;
  GpuWork::Channel* channel_ = nullptr;
  uint32_t value_ = 1;
  bool bent_work_ = false;  ///< Since the boot.
  uint32_t main_value_ = 0;
  uint32_t next_row_ = 0;
  uint32_t next_level_ = 0;
};

}  // namespace

std::unique_ptr<HostileTarget> MakeHostileTarget(Board& board) {
  return std::make_unique<GpuTarget>(board);
}

}  // namespace rig
