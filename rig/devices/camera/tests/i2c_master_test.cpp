// The I2C master's wires and chips as the scenarios play them: held lines, a stretched clock, a
// jam, the general call, one transaction at a time, the abort and the FIFO's limits.
#include "q6isp/drivers/I2C/wire/i2c_master.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rig/devices/camera/i2c_master.h"

namespace rig::camera {
namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire::i2c_master;

constexpr uint64_t kBase = Base(1);

class I2cMasterTest : public testing::Test {
 protected:
  // The divisor sets the bit time that the expected durations below rest on. The jam interrupt is
  // enabled besides the usual ones, so that a jam raises the line too.
  I2cMasterTest() {
    bus.Attach(0x0C, chip);
    bus.Attach(0x0D, neighbour);
    Write(kControl, kRun.mask() | kDivisor.of(3));
    Write(kTiming, 0x3003'0020);
    Write(kInterruptEnable, kInterruptsUsed | kJammed.mask());
  }
  void Write(uint32_t offset, uint32_t value) { board.bus().Write32(kBase + offset, value); }
  uint32_t Read(uint32_t offset) { return board.bus().Read32(kBase + offset); }
  /// One write of `value` to register 0x1234 of the chip at 0x0C.
  void Send(uint8_t value = 0xAB) {
    // 0x118 is the start flag with 0x18, address 0x0C shifted left for a write. The register
    // address follows, high byte first, and the value carries the stop flag that ends the
    // transaction.
    for (const uint32_t entry : {0x118u, 0x12u, 0x34u, uint32_t(kEntryStop.mask() | value)}) {
      Write(kTransmit, entry);
    }
  }
  // Writing the status back does more than tidy up: a transaction waiting in the FIFO starts only
  // once the completion has been cleared.
  uint32_t Complete() {
    board.RunUntil([&] { return master.line().level(); }, 10ms, "the transaction");
    const uint32_t status = Read(kStatus);
    Write(kStatus, status);
    return status;
  }
  // The wires are not shown live: a write to the sample register takes the sample, and the status
  // word then holds it.
  uint32_t Sample() {
    Write(kLineSample, kSampleLines);
    return Read(kStatus) & (kSdaHigh.mask() | kSclHigh.mask());
  }

  Board board;
  I2cBus bus;
  I2cRegisterChip chip{2};
  I2cRegisterChip neighbour{2};
  I2cMaster master{board, "I2C master 1", kBase, bus};
};

TEST_F(I2cMasterTest, EachTransactionWaitsUntilTheLastCompletionIsCleared) {
  Send(1);
  Send(2);
  // Two transactions of four entries each are counted, since no time has passed and nothing has
  // left the FIFO.
  EXPECT_EQ(Read(kFifoCounts), 8u | 8u << 8);
  EXPECT_EQ(kTransferState.in(Read(kTransferStatus)), kTransferBusy);
  // Far longer than both transactions need, so the second is held back by the uncleared completion
  // and not by time.
  board.RunFor(1ms);
  EXPECT_EQ(chip[0x1234], 1);
  ASSERT_EQ(master.log().size(), 1u) << "the second waits for the first's completion to be cleared";
  EXPECT_EQ(Read(kFifoCounts), 4u | 4u << 8);
  EXPECT_EQ(Read(kTransferStatus), 0u);
  const Time cleared = board.now();
  Write(kStatus, kTransferComplete.mask());
  EXPECT_EQ(Complete(), kTransferComplete.mask());
  ASSERT_EQ(master.log().size(), 2u);
  EXPECT_EQ(master.log()[1].started, cleared);
  // Four bytes of nine bits each, with a start and a stop, make 38 bit times of 1 us.
  EXPECT_EQ(master.log()[1].ended - cleared, 38us);
  EXPECT_EQ(chip[0x1234], 2);
}

TEST_F(I2cMasterTest, TheWiresAndTheChipsFailTransactionsAsTheHardwareReportsThem) {
  struct Case {
    const char* what;
    std::function<void(I2cMaster&)> arrange;
    uint32_t status;
    Duration length;
  };
  // A transaction that ends at the address takes nine bits with a start and a stop, 11 us; the two
  // clock cases add the master's timeout. Refusing and stretching apply to the next transaction
  // alone, while a held wire stays held until it is released.
  const Case cases[] = {
      {"a refused address", [](I2cMaster& m) { m.RefuseNext(); },
       kTransferComplete.mask() | kNack.mask(), 11us},
      {"a stretched clock", [](I2cMaster& m) { m.StretchNext(); },
       kTransferComplete.mask() | kTimeout.mask(), 11us + I2cMaster::kClockTimeout},
      {"a clock held low", [](I2cMaster& m) { m.HoldClockLow(true); },
       kTransferComplete.mask() | kTimeout.mask(), 11us + I2cMaster::kClockTimeout},
      {"data held low", [](I2cMaster& m) { m.HoldDataLow(true); },
       kTransferComplete.mask() | kJammed.mask() | kTransmitFailed.mask(), 11us},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    // The round before left 0xAB in this register, which would hide whether the failed write got
    // through.
    chip[0x1234] = 0;
    each.arrange(master);
    Send();
    EXPECT_EQ(Complete(), each.status);
    EXPECT_EQ(master.log().back().ended - master.log().back().started, each.length);
    EXPECT_EQ(chip[0x1234], 0) << "nothing reached the chip";
    EXPECT_EQ(Read(kFifoCounts), 0u) << "the rest of the transaction is dropped";
    // Releases whichever wire the case held; without this the next transaction would fail as well.
    master.HoldClockLow(false);
    master.HoldDataLow(false);
    Send();
    EXPECT_EQ(Complete(), kTransferComplete.mask()) << "the next one goes through";
    EXPECT_EQ(chip[0x1234], 0xAB);
  }
}

TEST_F(I2cMasterTest, TheLineSampleShowsHeldWiresAndAJamIsLatchedUntilCleared) {
  EXPECT_EQ(Sample(), kSdaHigh.mask() | kSclHigh.mask());
  master.HoldClockLow(true);
  EXPECT_EQ(Sample(), kSdaHigh.mask());
  master.HoldDataLow(true);
  EXPECT_EQ(Sample(), 0u);
  master.LatchJam();
  EXPECT_TRUE(master.line().level());
  EXPECT_TRUE(kJammed.in(Read(kStatus)));
  // Both wires are still held low here, yet the line drops: the jam bit records an event and does
  // not follow the wires.
  Write(kStatus, kJammed.mask());
  EXPECT_FALSE(master.line().level());
}

/// Notes what reaches it.
class Listener : public I2cSlave {
 public:
  bool Start(bool read) override {
    heard.push_back(read ? "read" : "write");
    // Returning true acknowledges the byte, so the sender goes on to the next one.
    return true;
  }
  bool Write(uint8_t byte) override {
    heard.push_back(std::to_string(byte));
    return true;
  }
  uint8_t Read() override { return 0; }
  void Stop() override { heard.push_back("stop"); }

  std::vector<std::string> heard;
};

TEST_F(I2cMasterTest, TheGeneralCallReachesEveryChip) {
  Listener first, second;
  bus.Attach(0x20, first);
  bus.Attach(0x21, second);
  Write(kTransmit, kEntryStart.mask() | kGeneralCallAddress);
  Write(kTransmit, kEntryStop.mask() | kGeneralCallReset);
  EXPECT_EQ(Complete(), kTransferComplete.mask());
  for (const Listener* each : {&first, &second}) {
    // Each chip sees the write start, the reset byte 6 and the stop, and the address itself is not
    // passed on.
    EXPECT_EQ(each->heard, (std::vector<std::string>{"write", "6", "stop"}));
  }
  Send();
  EXPECT_EQ(Complete(), kTransferComplete.mask());
  EXPECT_EQ(first.heard.size(), 3u) << "an addressed transaction reaches its chip alone";
}

TEST_F(I2cMasterTest, ReceivedBytesRaiseTheLineWhileTheirBitIsEnabled) {
  chip[3] = 0x33;
  // Only the receive bit stays enabled, so the completed transfer cannot raise the line in its
  // place.
  Write(kInterruptEnable, kReceiveNotEmpty.mask());
  // Writes register address 0x0003, then starts again with 0x119, the same chip with the read bit
  // set, and asks for one byte before the stop.
  for (const uint32_t entry :
       {0x118u, 0x00u, 0x03u, 0x119u, uint32_t(kEntryRead.mask() | kEntryStop.mask() | 1)}) {
    Write(kTransmit, entry);
  }
  board.RunFor(1ms);
  EXPECT_TRUE(master.line().level()) << "the status holds the receive FIFO's bit";
  // Reading takes the byte out of the FIFO, and that alone lowers the line; no status is written
  // back.
  EXPECT_EQ(Read(kReceive), 0x33u);
  EXPECT_FALSE(master.line().level()) << "the FIFO is empty again";
}

TEST_F(I2cMasterTest, ClearingTheFifosAbandonsTheTransaction) {
  Send();
  Write(kTransmit, 0x118);
  // No time has passed since the entries were written, so the first transaction cannot have ended
  // yet. The run bit stays set, which shows that clearing the FIFOs is enough to drop it.
  Write(kControl, kRun.mask() | kClearFifos.of(7) | kDivisor.of(3));
  board.RunFor(1ms);
  EXPECT_TRUE(master.log().empty());
  EXPECT_EQ(Read(kFifoCounts), 0u);
  EXPECT_EQ(Read(kControl), kRun.mask() | kDivisor.of(3)) << "the clear bits are an action";
  EXPECT_EQ(Read(kReceive), kReceiveEmpty.mask());
}

TEST_F(I2cMasterTest, AnEntryWithoutAStartFailsAndAnOverflowFailsTheRun) {
  Write(kTransmit, kEntryStop.mask() | 0x12);
  EXPECT_EQ(Complete(), kTransferComplete.mask() | kTransmitFailed.mask());
  Write(kControl, kDivisor.of(3));  // Stopped, so that the FIFO fills.
  for (uint32_t entry = 0; entry < kFifoEntries; ++entry) Write(kTransmit, 0x12);
  // The FIFO is exactly full, so one more entry has no room. The model throws instead of losing it
  // silently.
  EXPECT_THROW(Write(kTransmit, 0x12), Failure);
  EXPECT_THROW(Read(0x20), Failure) << "no register there";
}

}  // namespace
}  // namespace rig::camera
