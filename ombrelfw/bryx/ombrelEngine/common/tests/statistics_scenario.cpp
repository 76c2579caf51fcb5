// A call's statistics buffer as the host sees it: who the call was, and the debug events of its TDs
// as the engine model raised them, up to the buffer's capacity; a host that rewrites the buffer's
// capacity while the call runs cannot move the firmware's writes past the buffer.
#include <algorithm>
#include <vector>

#include "base/wire.h"
#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"
#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/task_descriptor.h"

namespace {

using namespace ombrel_scenario;
using namespace std::chrono_literals;
namespace wire = ::ombrel::wire;
namespace ev = wire::event_word;

// Runs procedure calls against the engine model and compares the bytes left in the statistics
// buffer with the model's own debug history. The fixture places a zeroed buffer with a guard
// behind it, names it in the call, and reads the wire structures back from the image's memory. One
// test gives the call a buffer of the size the firmware asks for and expects the whole history in
// it. The other gives it room for two entries and overwrites the header while the model is
// stalled, so the order of stall, call, overwrite and release matters.
constexpr uint64_t kUuid = 0xABCD'0000'1234;
// Differs from the zeros that PlaceStats writes into the buffer, so a stray zero shows up in the
// guard as well.
constexpr std::byte kCanary{0xC5};

class Statistics : public ProgramCalls {
 protected:
  uint32_t StatsBufferSizeOf(uint32_t program) {
    sCBryxCmdStatsBufferSizeV0 size{.header = Header(CBRYX_CMD_STATS_BUFFER_SIZE_GET),
                                    .program_id = program};
    return Command(size).size;
  }

  /// A call of P that names a statistics buffer of `size` bytes at `address`.
  sCBryxCmdProcedureCall CallWithStats(uint32_t program, uint32_t process, const Buffers& buffers,
                                       uint32_t address, uint32_t size) {
    sCBryxCmdProcedureCall call =
        CallOfP(program, process, buffers.input, buffers.output, 3, kUuid);
    call.statsBuffer = {.flags = sCBryxBufferDescriptor::kValid, .buffer = address, .size = size};
    return call;
  }

  /// A statistics buffer of `size` bytes, followed by `guard` bytes of canary.
  uint32_t PlaceStats(uint32_t size, uint32_t guard) {
    // One allocation covers buffer and guard, which puts the first guard byte directly at address
    // + size, where a write one byte too far lands.
    const uint32_t address = image.memory().Allocate(size + guard);
    // Zeroed first, so that old memory contents cannot pass for entries.
    image.memory().WriteBytes(address, std::vector<std::byte>(size));
    image.memory().WriteBytes(address + size, std::vector<std::byte>(guard, kCanary));
    return address;
  }

  // With a length of 0 this holds trivially, so a caller needs a guard of at least one byte for
  // the check to mean something.
  bool CanaryHolds(uint32_t address, uint32_t length) {
    const auto bytes = image.memory().Bytes(address, length);
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == kCanary; });
  }

  template <typename T>
  T At(uint32_t address) {
    return *base::Load<T>(image.memory().Bytes(address, sizeof(T)));
  }

  wire::StatsDbgEventEntry EntryAt(uint32_t stats, uint32_t index) {
    // Entries start after kStatsMinimum bytes and lie back to back: index 0 is at that offset,
    // index 1 one entry size later.
    return At<wire::StatsDbgEventEntry>(stats + wire::kStatsMinimum +
                                        index * sizeof(wire::StatsDbgEventEntry));
  }

  /// Whether entry `index` is the model's debug event `event`.
  static bool Same(const wire::StatsDbgEventEntry& entry,
                   const rig::ombrel::TaskManager::DebugEvent& event) {
    // The model packs tid, nid and code into one word, while the buffer holds them apart. The
    // 64-bit time is split in halves: 0x1'0000'0005 must appear as time_low 5 and time_high 1.
    return entry.tid == ev::kTid.in(event.word) && entry.nid == ev::kNid.in(event.word) &&
           entry.code == ev::kCode.in(event.word) &&
           entry.time_low == static_cast<uint32_t>(event.time) &&
           entry.time_high == static_cast<uint32_t>(event.time >> 32);
  }
};

TEST_F(Statistics, ACallsBufferNamesItAndHoldsTheEngineEventsOfItsTds) {
  const uint32_t program = LoadP();
  const uint32_t process = CreateProcess(program);
  const Buffers buffers = Place(0x21);
  const uint32_t size = StatsBufferSizeOf(program);
  const uint32_t stats = PlaceStats(size, 64);
  ASSERT_EQ(Call(CallWithStats(program, process, buffers, stats, size)), Status::kDone);
  // The second event follows the one for the push, so the buffer is read only after the list has
  // run.
  AwaitEvents(2);
  EXPECT_TRUE(OutputIsRight(buffers));

  const auto header = At<wire::StatsData>(stats);
  EXPECT_EQ(header.format.get(), wire::StatsData::kFormat);
  EXPECT_EQ(std::tuple(header.programId.get(), header.processId.get(), header.procedureId.get(),
                       header.uuid.get(), header.descriptors.get()),
            std::tuple(program, process, 0u, kUuid, 1u));
  const auto descriptor = At<wire::StatsDescriptor>(stats + sizeof(wire::StatsData));
  EXPECT_EQ(std::pair(descriptor.offset.get(), descriptor.size.get()),
            std::pair(uint32_t{wire::kStatsEventArea}, size - uint32_t{wire::kStatsEventArea}));

  const auto area = At<wire::_sCOmbrelStatsDataDbgEvent>(stats + wire::kStatsEventArea);
  // The space is counted in entries, not bytes, and a remainder too small for an entry is dropped.
  EXPECT_EQ(area.totalSpace.get(), (size - wire::kStatsMinimum) / sizeof(wire::StatsDbgEventEntry));
  const auto& history = ombrel.task_manager().debug_history();
  ASSERT_EQ(area.offered.get(), history.size());
  ASSERT_EQ(area.stored.get(), history.size());
  // Stored can equal offered only if the history fits. These assertions also bound the loop's
  // reads of history and buffer.
  ASSERT_LE(history.size(), area.totalSpace.get());
  bool starts[p::kTds] = {}, ends[p::kTds] = {};
  for (uint32_t i = 0; i < history.size(); ++i) {
    const auto entry = EntryAt(stats, i);
    EXPECT_TRUE(Same(entry, history[i])) << i;
    if (entry.code == ev::kTdStart) starts[entry.tid] = true;
    if (entry.code == ev::kTdEnd) ends[entry.tid] = true;
    // Id 0 stands for no list; TakeNid hands out ids from 1.
    EXPECT_NE(entry.nid.get(), 0u);
  }
  // P's first and last TD report their start and end.
  EXPECT_TRUE(starts[0] && ends[0] && starts[p::kTds - 1] && ends[p::kTds - 1]);
  EXPECT_TRUE(CanaryHolds(stats + size, 64));
}

TEST_F(Statistics, ACapacityRewrittenWhileTheCallRunsMovesNoWritePastTheBuffer) {
  const uint32_t program = LoadP();
  const uint32_t process = CreateProcess(program);
  const Buffers buffers = Place(0x43);
  constexpr uint32_t kRoom = 2;
  constexpr uint32_t kGuard = 256;
  const uint32_t size = wire::StatsBufferSize(kRoom);
  const uint32_t stats = PlaceStats(size, kGuard);
  // The stall keeps the list from finishing before the header has been overwritten; without it the
  // overwrite could come too late to matter.
  ombrel.task_manager().Stall(true);
  ASSERT_EQ(Call(CallWithStats(program, process, buffers, stats, size)), Status::kDone);
  AwaitEvents(1);  // Pushed: the engine's record of the call exists.
  // Claims room for 100 entries where the buffer holds 2. A writer that believed it would put the
  // third entry into the guard.
  const wire::_sCOmbrelStatsDataDbgEvent lie{.totalSpace = 100};
  image.memory().WriteBytes(stats + wire::kStatsEventArea, base::BytesOf(lie));
  ombrel.task_manager().Stall(false);
  AwaitEvents(2);

  const auto& history = ombrel.task_manager().debug_history();
  // With two events or fewer nothing would be left over, and the test would prove nothing.
  ASSERT_GT(history.size(), kRoom);
  const auto area = At<wire::_sCOmbrelStatsDataDbgEvent>(stats + wire::kStatsEventArea);
  // Offered still counts the events that found no room, while stored stops at 2.
  EXPECT_EQ(std::pair(area.offered.get(), area.stored.get()),
            std::pair(static_cast<uint32_t>(history.size()), kRoom));
  for (uint32_t i = 0; i < kRoom; ++i) EXPECT_TRUE(Same(EntryAt(stats, i), history[i])) << i;
  EXPECT_TRUE(CanaryHolds(stats + size, kGuard));
  EXPECT_TRUE(OutputIsRight(buffers));
}

}  // namespace
