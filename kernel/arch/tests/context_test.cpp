// Switching the lower address space between contexts whose tables are the host's.
#include "kernel/arch/tests/fixture.h"
#include "kernel/status.h"
#include "kernel/wire/handoff.h"

namespace ktest {
namespace {

using enum ArchCommand;

constexpr uint64_t kPage = 16 * base::kKiB;
constexpr uint64_t kContextCount = 100;
/// Where every context has its one page.
constexpr uint64_t kAddress = 0x15'0200'8000;

class Contexts : public OneConfig<Config::kGpu> {
 protected:
  Contexts() {
    handoff.magic = handoff.magic_check = 0x4B1D'0000'0000'0002;
    image.loader().Patch("GptB", table.address);
    image.loader().Patch("GptS", kContextCount);
    image.loader().Patch("ZmhB", handoff_page.address);
    image.Boot();
    AddContext(1, 111);
    AddContext(63, 222);
  }

  /// Three levels of tables, down to a page that starts with `word`.
  void AddContext(uint32_t context, uint32_t word) {
    constexpr uint64_t kTable = 0x3, kReadWritePage = 0x0060'0000'0000'0403;
    uint64_t target = image.host().Allocate(kPage).address;
    board.bus().Write32(target, word);
    for (const unsigned shift : {14, 25, 36}) {
      const uint64_t level = image.host().Allocate(kPage).address;
      board.bus().Write64(level + (kAddress >> shift) % 2048 * 8,
                          target | (shift == 14 ? kReadWritePage : kTable));
      target = level;
    }
    board.bus().Write64(table.address + 16 * context, target | 1);
  }

  bool Replied() { return image.host().TryReceive(wire::kCommandEndpoint).has_value(); }

  const rig::HostBuffer table = image.host().Allocate(kPage);
  const rig::HostBuffer handoff_page = image.host().Allocate(kPage);
  ZmhHandoff& handoff = board.bus().At<ZmhHandoff>(handoff_page.address);
  uint8_t& host_wants = handoff.lock.wants[dekkerlock::kHost];
  uint8_t& firmware_wants = handoff.lock.wants[dekkerlock::kFirmware];
};

TEST_F(Contexts, OneAddressReadsEachContextsOwnData) {
  for (const auto [context, word] : {std::pair{1, 111}, {63, 222}, {1, 111}}) {
    EXPECT_EQ(image.Run(kSwitchContext, context), MRL_ST_OK);
    EXPECT_EQ(image.Run(kPeek, kAddress), word);
    EXPECT_EQ(handoff.current_context, context);
  }
  EXPECT_EQ(image.Run(kSwitchContext, 64), MRL_ST_NOT_FOUND);

  EXPECT_EQ(image.Run(kSwitchContext, ZmhHandoff::kNoContext), MRL_ST_OK);
  EXPECT_EQ(handoff.current_context, ZmhHandoff::kNoContext);
  EXPECT_EQ(uint64_t{image.Crash(kPeek, kAddress).registers()->fault_address}, kAddress);
}

TEST_F(Contexts, WaitsWhileTheHostHoldsTheLock) {
  host_wants = 1;
  handoff.lock.turn = dekkerlock::kHost;
  image.Send(kSwitchContext, 1);
  board.RunFor(1ms);
  EXPECT_EQ(firmware_wants, 0) << "out of turn, it withdraws";

  handoff.lock.turn = dekkerlock::kFirmware;
  board.RunFor(1ms);
  EXPECT_EQ(firmware_wants, 1) << "in turn, it insists";
  EXPECT_FALSE(Replied());

  AddContext(1, 333);  // Under the lock, so the switch must see it.
  host_wants = 0;
  EXPECT_EQ(image.host().Receive(wire::kCommandEndpoint), MRL_ST_OK);
  EXPECT_EQ(image.Run(kPeek, kAddress), 333);
  EXPECT_EQ(firmware_wants, 0);
  EXPECT_EQ(handoff.lock.turn, dekkerlock::kHost);
}

TEST_F(Contexts, ContextOutlivesAHibernation) {
  image.Run(kSwitchContext, 63);
  image.Sleep(rig::PowerValue::kRetainedSleep);
  EXPECT_EQ(handoff.parked, 1);
  image.Wake();
  EXPECT_EQ(handoff.parked, 0);
  EXPECT_EQ(image.Run(kPeek, kAddress), 222);
}

TEST_F(Contexts, EntryWithoutItsValidBitStops) {
  board.bus().Write64(table.address + 16 * 2, 0x8'0000'4000);
  EXPECT_EQ(image.Crash(kSwitchContext, 2).message(), "!context: 2 r=0x800004000 v=0 g=800004000");
}

TEST_F(Contexts, ForeignHandoffRecordStops) {
  handoff.magic_check = 1;
  EXPECT_EQ(image.Crash(kSwitchContext, 1).message(),
            "ZMH handoff !magic: 0x4b1d000000000002 != 0x0000000000000001");
}

}  // namespace
}  // namespace ktest
