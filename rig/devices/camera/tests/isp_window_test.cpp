// The ISP's register window around the modelled blocks: registers that no model answers keep what
// is written; the banks still answer their own registers and hide the window, with the
// identification word read-only, the back end's busy words 0 and the words after a domain's
// switch-on plain registers; the host interface's control words keep theirs; the interrupt
// controller keeps delivering after the start-up's read-modify-writes of its run word,
// configuration and mailbox mask; the sensor interfaces' queue chains read as written.
#include "rig/devices/camera/isp_window.h"

#include <gtest/gtest.h>

#include "q6isp/IspEngine/wire/register_map.h"
#include "rig/board/failure.h"
#include "rig/devices/camera/host_interface.h"
#include "rig/devices/camera/interrupt_controller.h"
#include "rig/devices/camera/isp_banks.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig::camera {
namespace {

namespace bsp_wire = bsp::wire;
namespace controller = bsp::wire::controller;

// Drives the register models through one board's bus with 32-bit reads and writes, then checks the
// values that come back. Where a read alone can't tell which device took an access, a direct call
// on a model, such as window.Register or interrupts.masked, looks behind the bus. The models keep
// their state between accesses, so the order of writes within a test matters. GoogleTest builds a
// new fixture for each test, so no register value carries over from one to the next.
constexpr uint64_t kBank0 = IspBanks::BankBase(0);

class IspWindowTest : public testing::Test {
 protected:
  // The window and the banks get the board in their own constructors; these two devices are added
  // here, once all members exist.
  IspWindowTest() {
    board.bus().AddDevice("interrupts", bsp_wire::kInterruptControllerBase, controller::kSize,
                          interrupts);
    board.bus().AddDevice("host interface", bsp_wire::kHostInterfaceBase,
                          bsp_wire::host_interface::kSize, host_interface);
  }
  uint32_t Read(uint64_t address) { return board.bus().Read32(address); }
  void Write(uint64_t address, uint32_t value) { board.bus().Write32(address, value); }
  // Bits outside the mask are written back as read. The value is not cut to the mask, so a bit of
  // it outside the mask would be set too.
  void Or(uint64_t address, uint32_t mask, uint32_t value) {
    Write(address, (Read(address) & ~mask) | value);
  }

  // Declared first because the models below take a reference to it: members are constructed in
  // this order and destroyed in reverse, so the board outlives them.
  Board board;
  IspWindow window{board};
  IspBanks banks{board};
  InterruptController interrupts;
  HostInterface host_interface{board};
};

TEST_F(IspWindowTest, RegistersThatNoModelAnswersKeepWhatIsWritten) {
  for (const uint64_t address :
       {0x2'2BAF'0038ull, 0x2'2BAC'6014ull, 0x2'2BF0'8000ull, 0x2'2A00'0000ull, 0x2'2BFF'FFFCull}) {
    EXPECT_EQ(Read(address), 0u) << std::hex << address;
    Write(address, 0xFFF3);
    EXPECT_EQ(Read(address), 0xFFF3u) << std::hex << address;
    // Asks the model directly, which shows that the window itself holds the value and no other
    // device answered the bus.
    EXPECT_EQ(window.Register(address), 0xFFF3u);
  }
  // The window's end is exclusive: the first address past it fails instead of reading 0.
  EXPECT_THROW(Read(bsp_wire::kIspRegistersBase + bsp_wire::kIspRegistersSize), Failure);
}

TEST_F(IspWindowTest, TheBanksHideTheWindowAndKeepTheirOwnRules) {
  Write(kBank0, 0x1234);
  EXPECT_EQ(Read(kBank0), q6isp::wire::IdentificationWord()) << "read-only";
  // Had the bus passed the write on to the window beneath, this would be 0x1234.
  EXPECT_EQ(window.Register(kBank0), 0u) << "the bank took the write";
  for (const uint64_t busy : {kBank0 + 0x518, kBank0 + 0x520}) EXPECT_EQ(Read(busy), 0u);
  Or(kBank0 + 0x8, 0x1, 0x1);
  Write(IspBanks::BankBase(2) + 0x1E000, 1);
  EXPECT_EQ(Read(kBank0 + 0x8), 1u);
  EXPECT_EQ(Read(IspBanks::BankBase(2) + 0x1E000), 1u);
  Write(bsp_wire::kHostInterfaceBase + 0x1800, 0xFFFF'FFFF);
  Write(bsp_wire::kHostInterfaceBase + 0x1804, 0x1FFF);
  EXPECT_EQ(Read(bsp_wire::kHostInterfaceBase + 0x1800), 0xFFFF'FFFFu);
  EXPECT_EQ(Read(bsp_wire::kHostInterfaceBase + 0x1804), 0x1FFFu);
  // Bank 0's word at 0x8 was set to 1 above, so its 0 below comes from the reset. Bank 1's word
  // was not written in this test.
  banks.Reset();
  EXPECT_EQ(Read(kBank0 + 0x8), 0u) << "banks 0 and 1 zero at reset";
  EXPECT_EQ(Read(IspBanks::BankBase(1) + 0x8), 0u);
}

TEST_F(IspWindowTest, TheInterruptControllerKeepsDeliveringThroughTheStartUpsWrites) {
  Line line;
  interrupts.Connect(20, line);
  Write(bsp_wire::kInterruptControllerBase + controller::kHold, 0);
  Write(bsp_wire::kInterruptControllerBase + controller::kConfiguration, controller::kDeliverAll);
  Write(bsp_wire::kRunControlRegister, bsp_wire::kRun.mask());
  // The start-up masks every mailbox event, then unmasks events 0 and 3.
  Write(bsp_wire::kInterruptControllerBase + controller::kMailboxMask, controller::kAllMailboxBits);
  Write(bsp_wire::kInterruptControllerBase + controller::kMailboxUnmask, 0x10 | 0x100);
  // Bit 20 unmasks the input that the line was connected to; the mailbox events have mask
  // registers of their own.
  Write(bsp_wire::kInterruptControllerBase + controller::kMaskClear, 1u << 20);
  // The three entries' read-modify-writes.
  Or(bsp_wire::kRunControlRegister, 0xFF00, 0x400);
  // Set bits are written back together with what the register already held, so the delivery set up
  // above has to survive its own read-back.
  Or(bsp_wire::kInterruptControllerBase + controller::kConfiguration, 0x6000'0001, 0x6000'0001);
  // 0x1111'1001 contains neither 0x10 nor 0x100, the bits unmasked above. If the read still
  // returned them as set, this write would mask events 0 and 3 again.
  Or(bsp_wire::kInterruptControllerBase + controller::kMailboxMask, 0x1111'1001, 0x1111'1001);
  // The mask 0xFF00 spares bit 0, so the run bit stays and 0x400 joins it: 0x1 | 0x400 = 0x401.
  EXPECT_EQ(Read(bsp_wire::kRunControlRegister), 0x401u) << "running, with the new field";
  EXPECT_EQ(Read(bsp_wire::kInterruptControllerBase + controller::kConfiguration) & 0x6000'0001,
            0x6000'0001u);
  EXPECT_EQ(Read(bsp_wire::kInterruptControllerBase + controller::kMailboxMask) & 0x1111'1001,
            0x1111'1001u)
      << "the mailbox mask reads back what was written";
  // Raised only after all the register writes, so the output level below depends on the state that
  // they leave behind.
  line.Set(true);
  EXPECT_TRUE(interrupts.output().level());
  EXPECT_TRUE(interrupts.masked(bsp_wire::interrupt::kFirstMailboxEvent + 1));
  EXPECT_TRUE(interrupts.masked(bsp_wire::interrupt::kFirstMailboxEvent + 2));
  EXPECT_FALSE(interrupts.masked(bsp_wire::interrupt::kFirstMailboxEvent + 0))
      << "the read-modify-write leaves the used events unmasked";
  EXPECT_FALSE(interrupts.masked(bsp_wire::interrupt::kFirstMailboxEvent + 3));
}

TEST_F(IspWindowTest, TheSensorInterfacesQueueChainsReadAsWritten) {
  // The interfaces' registers lie 0x88 bytes apart. Interface 2 has its two words at 0xC11C and
  // 0xC120 of the bank, and gets 0x12 and 2.
  for (unsigned sif = 0; sif < 5; ++sif) {
    Write(kBank0 + 0xC000 + 0x88 * sif + 0x0C, 0x10 + sif);
    Write(kBank0 + 0xC000 + 0x88 * sif + 0x10, sif);
  }
  EXPECT_EQ(banks.configuration().SifQueueChain(0), 0x10u);
  // The word at 0x10 forms the upper 32 bits and the word at 0x0C the lower: 2 << 32 | 0x12.
  EXPECT_EQ(banks.configuration().SifQueueChain(2), 0x2'0000'0012u);
  // The valid indices are 0 to 4, so 5 is the first one refused.
  EXPECT_THROW(banks.configuration().SifQueueChain(5), Failure);
}

}  // namespace
}  // namespace rig::camera
