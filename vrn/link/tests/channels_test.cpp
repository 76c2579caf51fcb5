// Start-up, the command and notification channels, shared memory and the log, as the host sees
// them.
#include <numeric>

#include "vrn/link/tests/loopback_rig.h"

namespace loopback {
namespace {

namespace wire = vrn::wire;
using namespace std::chrono_literals;
using rig::Slot;
using testing::HasSubstr;
using testing::Not;

using Channels = OnEachPort;
LOOPBACK_ON_EACH_PORT(Channels);

TEST_P(Channels, TableHasTheAgreedLayoutWhereverTheHostPutsIt) {
  host.settings().edit_startup_block = [](wire::StartupBlock& block) { block.table_address += 4; };
  target->Boot();
  EXPECT_EQ(host.requirements().channel_count, 7u);
  EXPECT_EQ(host.requirements().table_size, 44864u);

  // The edit added 4, so 60 more lead to 64 bytes past the address the host first chose. The ring
  // offsets count from there.
  const uint32_t table = host.startup_block().table_address + 60;
  // The rings lie back to back at 64 bytes a slot: TERMINAL's 512 slots take 0x8000, from 0x700 to
  // 0x8700. The last ring ends at 0xAF00, which is 44800, and the table size of 44864 adds 64 for
  // moving the start.
  const struct {
    const char* name;
    uint32_t type, group, slots, offset;
  } expected[] = {
      {"TERMINAL", 2, 0, 512, 0x700}, {"IO", 0, 1, 8, 0x8700},
      {"DEBUG", 0, 1, 8, 0x8900},     {"BUF_H2T", 0, 2, 64, 0x8B00},
      {"BUF_T2H", 1, 3, 64, 0x9B00},  {"SHAREDMALLOC", 1, 3, 8, 0xAB00},
      {"IO_T2H", 1, 3, 8, 0xAD00},
  };
  for (const auto& [name, type, group, slots, offset] : expected) {
    const auto& found = host.channel(name).descriptor();
    EXPECT_EQ(std::tuple(std::to_underlying(found.type), found.group, found.slot_count,
                         found.ring_address),
              std::tuple(type, group, slots, table + offset))
        << name;
  }
}

TEST_P(Channels, RegionsOutsideHostMemoryAreNotUsed) {
  // Both regions claim 1 MiB at 0x4000, and the argument count is as large as it can be. Start-up
  // has to get past them, and the Increment below shows that the command channel still came up.
  host.settings().edit_startup_block = [](wire::StartupBlock& block) {
    block.extra_heap_base = block.log_buffer_address = 0x4000;
    block.extra_heap_size = block.log_buffer_size = 0x100000;
    block.boot_argument_count = UINT32_MAX;
  };
  target->Boot();
  EXPECT_EQ(target->Run(Increment{1}).value, 2u);
  EXPECT_THAT(host.log().text(), Not(HasSubstr("Extra heap")));
}

TEST_P(Channels, CommandsAreAnsweredInOrderWithTheRingFull) {
  target->Boot();
  std::vector<uint32_t> answers;
  for (uint32_t i = 0; i < 50; ++i) {
    host.Submit("IO", base::BytesOf(Message<Increment>{.body = {i}}), 12, [&](const auto& reply) {
      EXPECT_EQ(reply.slot.length, 12u);
      EXPECT_EQ(reply.slot.argument, 0u);
      answers.push_back(base::Load<Message<Increment>>(reply.record)->body.value);
    });
  }
  // IO has 8 slots, so 42 of the 50 commands are still waiting on the host's side. Without this
  // check the test could pass with a ring that was not full.
  EXPECT_EQ(host.channel("IO").in_flight(), 8u);
  board.RunUntil([&] { return answers.size() == 50; }, 1s, "all answers");
  std::vector<uint32_t> expected(50);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(answers, expected);

  // Controller keeps the address of a Deferred command and posts the answer later from
  // SignalProcessor, with the length of a bare header. That length tells it from the direct
  // answers above, which have 12.
  EXPECT_EQ(host.Call("IO", base::BytesOf(Message<Deferred>{}), 12).slot.length, sizeof(Header));
}

TEST_P(Channels, RecordsOutsideHostMemoryComeBackUntouched) {
  target->Boot();
  // 0xFFFFFFF0 plus 64 runs over the end of the 32-bit range, and the last slot starts inside host
  // memory but is far too long for it. Checking the start address alone would let that one
  // through.
  const Slot wild[] = {
      {0, 16, 16}, {0x4000, 16, 16}, {0xFFFFFFF0, 64, 16}, {memory.base(), 0xFFFFFFFF, 16}};
  for (const char* channel : {"IO", "DEBUG"}) {
    for (const Slot& slot : wild) host.channel(channel).Send(slot);
    board.RunUntil([&] { return host.channel(channel).idle(); }, 1s, "the slots");
  }
  EXPECT_EQ(target->Run(Increment{4}).value, 5u);
  EXPECT_EQ(debug.Root().name, "ROOT");
}

TEST_P(Channels, NotificationsWaitForTheirOwnAnswer) {
  target->Boot();
  rig::HostChannel& notifications = host.channel("IO_T2H");
  const auto answer = [](const Slot& slot) { return Slot{slot.address, slot.argument + 1}; };
  notifications.Serve(answer);
  for (uint32_t word = 0; word < 20; ++word)
    EXPECT_EQ(target->Run(Notify{word, -1}).word, word + 1);

  // A silent host is rung again after each wait, and its late answer is not taken for the next.
  notifications.Serve({});
  int rings = 0;
  host.WatchDoorBells([&](unsigned group) { rings += group == 3; });
  // The first ring and one more after each of the 3 waits of 5 ms make the 4 rings expected. Group
  // 3 is that of IO_T2H.
  EXPECT_EQ(target->Try(Notify{100, 5}).header.result, -1);
  EXPECT_EQ(rings, 4);
  notifications.Serve(answer);
  // The slot of the unanswered Notify is served as well, with 101 as its answer. Getting 201 shows
  // that the target matched answer and request.
  EXPECT_EQ(target->Run(Notify{200, -1}).word, 201u);
}

TEST_P(Channels, SharedMemoryIsAskedForInPagesUnderAnEncodedTag) {
  target->Boot();
  const size_t blocks_before = memory.blocks().size();
  const struct {
    uint32_t tag, mode, word;
  } cases[] = {
      {0x80000001, 0, 0x00000001}, {0x00434241, 1, 0x80100C41}, {0x43424100, 1, 0x43424100},
      {0x7A306162, 1, 0x801D0022}, {0, 1, 0x80100000},          {0x00434241, 2, 0},
  };
  for (const auto& [tag, mode, word] : cases) {
    // One byte more than a 16384-byte page is rounded up to two pages, hence 32768 below. Mode 0
    // drops the tag's top bit here, mode 2 gives 0, and mode 1 keeps 0x43424100 as it is but gives
    // the other tags words with the top bit set.
    const Malloc granted = target->Run(Malloc{.size = 16385, .tag = tag, .mode = mode});
    const auto block = memory.blocks().at(granted.handle);
    EXPECT_EQ(std::tuple(block.address, block.size, block.tag_word),
              std::tuple(granted.address, 32768u, word));
    target->Run(Free{granted.address});
  }

  // Freeing 0 must change nothing. Of the sizes after it, one is empty, one is too large for 32
  // bits and one would overflow when rounded up to a page.
  target->Run(Free{0});
  for (const uint64_t size : {uint64_t{0}, uint64_t{1} << 32, UINT64_MAX}) {
    EXPECT_EQ(target->Run(Malloc{.size = size, .tag = 1}).address, 0u);
  }
  host.RefuseSharedMemory(1);
  EXPECT_EQ(target->Run(Malloc{.size = 64}).address, 0u);

  // The six cases and the two blocks held since start-up make the 8 allocations below. Refused
  // requests leave no block behind and are not counted.
  EXPECT_EQ(memory.blocks().size(), blocks_before);
  EXPECT_THAT(debug.Info("SharedMemoryManager"),
              HasSubstr("allocations = 8\n  Number of outstanding allocations = 2\n"));
  EXPECT_EQ(memory.blocks().begin()->second.tag_word, 0x4C4F47u);
  EXPECT_EQ(memory.blocks().begin()->second.size, 65536u);
}

TEST_P(Channels, GrantsOutsideHostMemoryAreRefused) {
  target->Boot();
  const std::string before = debug.Info("SharedMemoryManager");
  // A grant of 0x8000 bytes at 0xFFFFC000 ends past 4 GiB, so in 32 bits its end would wrap round
  // to 0x4000 and look harmless.
  for (const uint32_t wild : {0x4000u, 0xFFFFC000u}) {
    host.settings().edit_shared_memory_answer = [wild](Slot& answer) { answer.address = wild; };
    EXPECT_EQ(target->Run(Malloc{.size = 2 * rig::HostMemory::kPageSize}).address, 0u);
    host.AwaitLog(rig::Format("the host granted %#x, 32768 bytes, which is not host memory", wild));
  }
  EXPECT_EQ(debug.Info("SharedMemoryManager"), before);
  host.settings().edit_shared_memory_answer = {};
  EXPECT_NE(target->Run(Malloc{.size = 64}).address, 0u);
}

/// The port that wires host memory page by page, as it is granted.
class PageWiring : public OnEachPort {};
INSTANTIATE_TEST_SUITE_P(, PageWiring, testing::Values(Port::kMarlo), PortName);

TEST_P(PageWiring, GrantsThatOverlapAWiredBlockInPartAreRefused) {
  target->Boot();
  constexpr uint32_t kPage = rig::HostMemory::kPageSize;
  const uint32_t held = target->Run(Malloc{.size = 2 * kPage}).address;
  const std::string before = debug.Info("SharedMemoryManager");
  // The manager declines the range quietly; its second page would stay unmapped.
  const uint32_t overlapping = held + kPage;
  host.settings().edit_shared_memory_answer = [overlapping](Slot& answer) {
    answer.address = overlapping;
  };
  EXPECT_EQ(target->Run(Malloc{.size = 2 * kPage}).address, 0u);
  host.AwaitLog(
      rig::Format("the host granted %#x, 32768 bytes, which could not be wired", overlapping));
  EXPECT_EQ(debug.Info("SharedMemoryManager"), before);
  host.settings().edit_shared_memory_answer = {};
  EXPECT_NE(target->Run(Malloc{.size = 64}).address, 0u);
  target->Run(Free{held});
}

TEST_P(Channels, TokenPassesThroughItsRegister) {
  target->Boot();
  // Submit returns without the answer, because TokenGet holds up Controller until the host has
  // written the register. The 1 ms run shows that it really waits.
  target->Submit(PassToken{});
  board.RunFor(1ms);
  EXPECT_FALSE(host.log().Contains("token taken"));
  host.SetScratch(0, 0x02030100);
  board.RunUntil([&] { return host.channel("IO").idle(); }, 1s, "the token");
  host.AwaitLog("token taken");
  EXPECT_EQ(host.Scratch(0), 0x02030100u);
}

// The range is half open: Lines(70, 100) gives 30 lines, from 70 to 99.
std::string Lines(uint32_t first, uint32_t end) {
  std::string text;
  for (uint32_t line = first; line < end; ++line) text += rig::Format("line %u\n", line);
  return text;
}

TEST_P(Channels, TerminalCarriesEveryLineAcrossWrapsAndCutsLongOnes) {
  target->Boot();
  host.log().Clear();
  // The 1200 lines go round the 512-slot ring more than twice. The error, 300 digits long, is cut
  // to 127 characters with its newline kept.
  target->Run(Flood{.lines = 1200, .error_length = 300});
  board.RunFor(1ms);
  EXPECT_THAT(host.log().text(), testing::StartsWith(Lines(0, 1200) + "ERR: loopback, "));
  const rig::HostLog::Entry& error = host.log().entries().back();
  EXPECT_EQ(error.type, wire::LogLineType::kError);
  EXPECT_EQ(error.text.size(), 127u);
  EXPECT_EQ(error.text.back(), '\n');
}

TEST_P(Channels, LoggingGoesOnWhenTheHostStopsReading) {
  target->Boot();
  // With no reader the ring fills after 512 of the 600 lines, and Flood must still finish instead
  // of waiting for a slot. The counting handler is then given what was left waiting, which is the
  // whole ring.
  host.channel("TERMINAL").Serve({});
  target->Run(Flood{.lines = 600});
  size_t waiting = 0;
  host.channel("TERMINAL").Serve([&](const Slot&) { return ++waiting, Slot{}; });
  EXPECT_EQ(waiting, 512u);
}

class LogBuffer : public rig::Scenario, public testing::WithParamInterface<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(, LogBuffer, testing::Values(4096, 4096 + 100));

TEST_P(LogBuffer, KeepsTheNewestLinesInOrderAndStaysInBounds) {
  const uint32_t size = GetParam();
  const auto target = Target::Make(Port::kRtxc, board);
  rig::VrnHost& host = target->host();
  std::span<std::byte> page;
  host.settings().log_buffer_size = size;
  // The page is filled with a known byte before the buffer is moved 256 bytes into it, so that a
  // write in front of the buffer or behind it shows up.
  host.settings().edit_startup_block = [&](wire::StartupBlock& block) {
    page = host.memory().Bytes(block.log_buffer_address, rig::HostMemory::kPageSize);
    std::ranges::fill(page, std::byte{0xA5});
    block.log_buffer_address += 256;
  };
  target->Boot();

  host.log().Clear();
  target->Run(Flood{.lines = 100});
  host.DrainLogBuffer();
  EXPECT_EQ(host.log().text(), Lines(70, 100));  // 31 text slots, of which one stays empty.

  // The header now holds size - 8 and the largest 32-bit number. A target that took its write
  // position from there without a limit would spill over the guard bytes in the next Flood.
  host.memory().Write(host.startup_block().log_buffer_address,
                      wire::LogBufferHeader{size - 8, ~0u});
  target->Run(Flood{.lines = 100, .error_length = 300});
  EXPECT_THAT(page.first(256), testing::Each(std::byte{0xA5}));
  EXPECT_THAT(page.subspan(256 + size), testing::Each(std::byte{0xA5}));
}

}  // namespace
}  // namespace loopback
