// The SPMI master's commands on its slaves, its queues, its vectors and its enables.
#include "rig/devices/camera/spmi_master.h"

#include <gtest/gtest.h>

#include "q6isp/drivers/SPMI/wire/spmi.h"

namespace rig::camera {
namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire::spmi;

// Queues SPMI commands by writing words to the master's request port, lets board time run so that
// they are carried, then reads the outcome from the response and fault queues, the vector status
// words and the slave chip's registers. A command needs its enables, all its data words and enough
// simulated time before it has any effect. Reading a queue port removes the word, so a test sees
// each response or fault once.
constexpr uint64_t kBase = 0xFC02'0000;

class SpmiMasterTest : public testing::Test {
 protected:
  // The chip answers as slave 9, the one slave attached; other slave ids go unacknowledged.
  // Commands are carried after both enables are set.
  SpmiMasterTest() {
    master.Attach(9, pmu);
    Write(kMasterEnable, MasterEnableBit(kMaster));
    Write(kBlockEnable, 1);
  }
  void Write(uint32_t offset, uint32_t value) { board.bus().Write32(kBase + offset, value); }
  uint32_t Read(uint32_t offset) { return board.bus().Read32(kBase + offset); }
  // Empties the queue: each read of the port takes one word, and the status is read again before
  // the next.
  std::vector<uint32_t> Responses() {
    std::vector<uint32_t> words;
    while (!kResponseQueueEmpty.in(Read(kQueueStatus))) words.push_back(Read(kResponsePort));
    return words;
  }
  std::vector<uint32_t> Faults() {
    std::vector<uint32_t> words;
    while (!kFaultQueueEmpty.in(Read(kFaultStatus))) words.push_back(Read(kFaultPort));
    return words;
  }
  uint32_t Pending(unsigned word) { return Read(VectorStatus(word)); }

  Board board;
  SpmiMaster master{board, "SPMI master", kBase};
  SpmiRegisterChip pmu;
};

TEST_F(SpmiMasterTest, CarriesEachCommandOnItsSlaveAndEchoesItsCommandByte) {
  const uint32_t slave = kSlaveId.of(9);
  // Extended register write long of 5 bytes at 0x1234, then read long of 5, then the 5-bit forms.
  Write(kRequestPort,
        kCommandByte.of(kExtendedRegisterWriteLong | 4) | slave | kAddress16.of(0x1234));
  Write(kRequestPort, 0x44332211);
  // Far longer than the 7 us that the command takes, so the missing word is what holds it back,
  // not time.
  board.RunFor(20us);
  EXPECT_TRUE(master.carried().empty()) << "waits for its second data word";
  Write(kRequestPort, 0x55);
  Write(kRequestPort,
        kCommandByte.of(kExtendedRegisterReadLong | 4) | slave | kAddress16.of(0x1234));
  Write(kRequestPort,
        kCommandByte.of(kRegisterWrite) | slave | kAddress5.of(3) | kDataByte.of(0x9C));
  Write(kRequestPort, kCommandByte.of(kRegisterRead) | slave | kAddress5.of(3));
  Write(kRequestPort, kCommandByte.of(kRegister0Write) | slave | kRegister0Value.of(0x7F));
  // Just the first command's time: 2 us plus 5 bytes at 1 us each.
  board.RunFor(7us);
  EXPECT_EQ(master.carried().size(), 1u) << "2 us and 1 us a byte";
  board.RunFor(100us);
  // The fifth byte, 0x55, lands at 0x1234 + 4; the first data word supplies the four before it,
  // lowest byte first.
  EXPECT_EQ(pmu[0x1238], 0x55);
  EXPECT_EQ(pmu[3], 0x9C);
  EXPECT_EQ(pmu[0], 0x7F);
  // A write answers with one word, the slave id above the command byte, and a read adds its data
  // words. The short forms carry the address or value in that byte: 0x943 is slave 9, register
  // write, address 3.
  EXPECT_EQ(Responses(),
            (std::vector<uint32_t>{0x934, 0x93C, 0x44332211, 0x55, 0x943, 0x963, 0x9C, 0x9FF}));
  EXPECT_EQ(Pending(kResponseVector / 32), 0u) << "none asked to be told";
  EXPECT_THROW(Write(kRequestPort, slave | kAddress5.of(3) | kDataByte.of(0x9C)), Failure)
      << "a register write with the extended write's command byte";
}

TEST_F(SpmiMasterTest, AnAbsentSlaveOrAnUnknownCommandGoesToTheFaultQueue) {
  // Leaves bits 0 to 3 of word 6 disabled and enables the rest, the no-acknowledge vector among
  // them.
  Write(VectorEnable(6), 0xFFFF'FFF0);
  Write(kRequestPort, kCommandByte.of(kRegisterRead) | kSlaveId.of(4) | kAddress5.of(7));
  board.RunFor(10us);
  EXPECT_TRUE(master.line().level());
  EXPECT_EQ(Pending(6), 1u << (kNoAcknowledgeVector % 32));
  // Writing a 1 clears the pending bit and drops the line. The fault's words stay in their queue
  // and are read with the others below.
  Write(VectorStatus(6), 1u << (kNoAcknowledgeVector % 32));
  EXPECT_FALSE(master.line().level());
  Write(kRequestPort, 0x17 | kSlaveId.of(9));
  Write(kRequestPort, kCommandByte.of(kMasterRead) | kMasterIdField.of(2) | kAddress8.of(1));
  board.RunFor(20us);
  // The master read's fault names master 2 (bit 14, bits 12-13), not a slave.
  EXPECT_EQ(Faults(), (std::vector<uint32_t>{0x0007'0460, kErrorNoAcknowledge, 0x917,
                                             kErrorUnsupported, 0x0001'6015, kErrorNoAcknowledge}));
}

TEST_F(SpmiMasterTest, NotifiesOnlyWhenAskedAndRaisesSlaveLines) {
  Write(VectorEnable(6), 1);
  Write(kRequestPort, kCommandByte.of(kRegisterRead) | kSlaveId.of(9) | kNotify.mask());
  // Exactly one single-byte read: 2 us plus 1 us.
  board.RunFor(3us);
  EXPECT_TRUE(master.line().level());
  EXPECT_EQ(Responses().size(), 2u);
  Write(VectorStatus(6), 1);
  master.RaiseSlaveLine(3);
  master.RaiseSlaveLine(200);
  EXPECT_EQ(std::pair(Pending(0), Pending(7)), std::pair(1u << 3, 1u << (232 % 32)));
  EXPECT_FALSE(master.line().level()) << "their vectors are not enabled";
  // The vector is still pending from before, so enabling it raises the line without a new event.
  Write(VectorEnable(7), 1u << (232 % 32));
  EXPECT_TRUE(master.line().level());
  EXPECT_THROW(master.RaiseSlaveLine(256), Failure);
}

TEST_F(SpmiMasterTest, CarriesNothingWhileDisabledAndAQueueResetDropsEverything) {
  Write(kBlockEnable, 0);
  // Full once a 16-byte extended write (five words) would no longer fit: a driver that checks
  // the bit before each request can always write the whole request.
  const uint32_t read = kCommandByte.of(kRegisterRead) | kSlaveId.of(9);
  // With this many words queued, exactly five are free, so the full bit must still be clear; one
  // more word sets it.
  const size_t room = SpmiMaster::kRequestQueueWords - 5;
  for (size_t word = 0; word < room; ++word) {
    EXPECT_FALSE(kRequestQueueFull.in(Read(kQueueStatus))) << word;
    Write(kRequestPort, read);
  }
  EXPECT_FALSE(kRequestQueueFull.in(Read(kQueueStatus))) << "room for the longest request";
  Write(kRequestPort, read);
  EXPECT_TRUE(kRequestQueueFull.in(Read(kQueueStatus))) << "no room for the longest request";
  // The full bit does not block the port: these four words take the last places, and the next
  // write fails.
  for (int word = 0; word < 4; ++word) Write(kRequestPort, read);
  board.RunFor(1ms);
  EXPECT_TRUE(master.carried().empty());
  EXPECT_THROW(Write(kRequestPort, read), Failure);
  // Must come before the block is enabled again, or the queued reads would be carried.
  Write(QueueReset(kMaster), 1);
  Write(kBlockEnable, 1);
  board.RunFor(1ms);
  EXPECT_TRUE(master.carried().empty());
  // The whole status word is compared, so the full bit has to be clear as well.
  EXPECT_EQ(Read(kQueueStatus), kResponseQueueEmpty.mask());
}

}  // namespace
}  // namespace rig::camera
