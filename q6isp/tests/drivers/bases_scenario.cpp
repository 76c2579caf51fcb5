// The I2C masters and the driver bases, through the driver test image's steps.
#include <string>
#include <vector>

#include <boost/crc.hpp>

#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
namespace smb = q6isp::wire::i2c_master;

using Bases = drv_test::DriverScenario;

constexpr uint8_t kChip = 0x1A;

// The steps pack several results into one number. The read step returns its result shifted left by
// 8 with the byte below it, so a plain 0x5A proves both that the read succeeded and that the byte
// is right. The dummy read starts from a buffer of 1, 2, 3, 4, so 0 also proves that the buffer
// was overwritten.
TEST_F(Bases, AWriteAndAReadReachARegisterChipOnBusZero) {
  rig::I2cRegisterChip chip(2);
  chip[0x0304] = 0x5A;
  camera.i2c_bus(0).Attach(kChip, chip);
  Boot();
  EXPECT_EQ(Step("write", 0, kChip, 0x0300A5), 0u);
  EXPECT_EQ(chip[0x0300], 0xA5);
  EXPECT_EQ(Step("read", 0, kChip, 0x0304), 0x5Au);
  EXPECT_EQ(Step("nothing"), drv_test::kNoSuchStep);
  EXPECT_EQ(Step("dummyrd"), 0u) << "the dummy reads zeros and succeeds";
}

TEST_F(Bases, TheFirstResetRecoversADirtyControllerWithAGeneralCall) {
  rig::I2cRegisterChip chip(1);
  camera.i2c_bus(0).Attach(kChip, chip);
  // This has to come before Boot, because the reset under test is the first one, which the
  // controller's task makes as it starts.
  camera.i2c(0).StartDirty(smb::kNack.mask(), 2);
  Boot();
  EXPECT_EQ(Step("hwok", 0), 1u);
  EXPECT_THAT(log(), HasSubstr("Smb0: SMB Controller Error:  Jam Status: 0x"));
  EXPECT_THAT(log(), HasSubstr("Smb0: SMB Fifo not empty Error: 0x0202\n"));
  const auto& transactions = camera.i2c(0).log();
  ASSERT_FALSE(transactions.empty());
  EXPECT_THAT(transactions[0].entries, ElementsAre(0x100, 0x206)) << "general-call reset";
  EXPECT_EQ(chip[0x06], 0) << "a general call selects no register";
  EXPECT_EQ(Step("reset", 0), 0u);
}

TEST_F(Bases, AJamIsCountedAndLoggedWithTheNextInterrupt) {
  rig::I2cRegisterChip chip(2);
  camera.i2c_bus(0).Attach(kChip, chip);
  Boot();
  // Taken as a baseline, so the check at the end depends only on the jam latched here and not on
  // errors counted during boot.
  const uint64_t errors = Step("errors", 0);
  camera.i2c(0).LatchJam();
  EXPECT_EQ(Step("write", 0, kChip, 0x000101), 0u);
  host.AwaitLog("Smb0: I2C bus jammed!");
  EXPECT_EQ(Step("errors", 0), errors + 1);
}

TEST_F(Bases, AClockHeldLowFailsTheResetUntilItIsReleased) {
  Boot();
  camera.i2c(0).HoldClockLow(true);
  const rig::Time start = board.now();
  EXPECT_EQ(Step("reset", 0), 1u);
  EXPECT_GE(board.now() - start, 10ms) << "ten one-tick re-reads";
  EXPECT_THAT(log(), HasSubstr("Smb0: SMB Pin Error:  SCL: Low, SDA: High\n"));
  EXPECT_THAT(log(), HasSubstr("SMB   SCL stuck Low\n"));
  EXPECT_EQ(Step("hwok", 0), 0u);
  camera.i2c(0).HoldClockLow(false);
  EXPECT_EQ(Step("reset", 0), 0u);
  EXPECT_EQ(Step("hwok", 0), 1u);
}

TEST_F(Bases, ResetAdjustsTheTimingWordsOnlyOnThe205MHzPlatformClock) {
  Boot();
  rig::camera::I2cMaster& master = camera.i2c(2);
  EXPECT_EQ(Step("reset", 2), 0u);
  EXPECT_EQ(master.Read(smb::kTiming, 4), 0x3003'0020u) << "other clocks leave it";
  // Read before the clock changes, because the expected words below combine the bits that the
  // reset keeps with the new fields.
  const uint64_t timing2 = master.Read(smb::kTiming2, 4);
  const uint64_t timing3 = master.Read(smb::kTiming3, 4);
  EXPECT_EQ(Step("clock", 205'200'000), 0u);
  EXPECT_EQ(Step("reset", 2), 0u);
  EXPECT_EQ(master.Read(smb::kTiming, 4), 0x3003'010Cu);
  EXPECT_EQ(master.Read(smb::kTiming2, 4), (timing2 & 0xC000'C000) | 0x5028'2815);
  // The mask clears the low 23 bits for the new value, and bits 23 and up must stay as read
  // before.
  EXPECT_EQ(master.Read(smb::kTiming3, 4), (timing3 & ~0x7F'FFFFull) | 0x4E'4715);
}

TEST_F(Bases, ARequestThatTheFifoRefusesLeavesTheQueueInStep) {
  rig::I2cRegisterChip chip(2);
  chip[0x0500] = 0x77;
  camera.i2c_bus(0).Attach(kChip, chip);
  Boot();
  // 30 writes of four entries each fill the 120-entry FIFO; the last one no longer fits.
  const uint64_t batch = Step("batch", 0, kChip, 30);
  EXPECT_EQ(batch & 0xFF, 3u) << "the batch reports the refusal";
  EXPECT_EQ(batch >> 8, 32u) << "every record is back in the pool";
  // Write i stores i at 0x0400 + i, so index 28 is the 29th write. 29 writes take 116 entries and
  // go out, while the 30th is refused.
  EXPECT_EQ(chip[0x0400 + 28], 28);
  EXPECT_EQ(chip[0x0400 + 29], 0) << "refused, never written";
  EXPECT_EQ(Step("read", 0, kChip, 0x0500), 0x77u) << "the next read gets its own completion";
}

// The step's result holds the last staging's result in the low byte, the trigger's result in the
// next, and the free records from bit 16.
TEST_F(Bases, StagingBeyondThePoolFailsAndNothingGoesOut) {
  rig::I2cRegisterChip chip(2);
  camera.i2c_bus(0).Attach(kChip, chip);
  Boot();
  const size_t before = camera.i2c(0).log().size();
  // 33 writes of four entries: the 33rd finds no record, and 32 x 4 entries overflow the FIFO.
  EXPECT_EQ(Step("pool33", 0, kChip), 1u | 3u << 8 | 32u << 16);
  // The step triggers without waiting, so time must pass here for a transaction that had wrongly
  // started to show up in the log.
  board.RunFor(1ms);
  EXPECT_EQ(camera.i2c(0).log().size(), before);
  EXPECT_EQ(Step("read", 0, kChip, 0x0800), 0u) << "the bus serves the next caller";
}

TEST_F(Bases, EachInterruptLeavesTheCompletionCountInTheMemoryDumpArea) {
  rig::I2cRegisterChip chip(2);
  camera.i2c_bus(0).Attach(kChip, chip);
  Boot();
  EXPECT_EQ(Step("memdump", 0, kChip, 3), 3u) << "counted from the reset";
  EXPECT_EQ(chip[0x0702], 2);
  // The step resets the bus before it writes, so this second run gives 1 and not 3 + 1 = 4.
  EXPECT_EQ(Step("memdump", 0, kChip, 1), 1u);
}

TEST_F(Bases, AControllerTakesItsKernelObjectsAndPoolOnceAndGivesThemBack) {
  Boot();
  const uint64_t cost = Step("smbcost", 1);
  EXPECT_EQ(cost & 0xFFFF, 2u) << "bus and queue locks";
  EXPECT_EQ(cost >> 16 & 0xFFFF, 4u) << "done, transfer-done, error and jam semaphores";
  EXPECT_EQ(cost >> 32 & 0xFFFF, 3u) << "the interrupt's three signals";
  // Only 15 bits belong to the heap count, since bit 63 is the flag checked last. That flag
  // compares the resource, semaphore and signal counts from before construction with those after
  // destruction.
  const uint64_t heap = cost >> 48 & 0x7FFF;
  // The request pool (32 records of 64 bytes and their free list), the request and trigger queues
  // of 32 and the task's stack (the task pool gives six times the 2,048 bytes asked); the queues'
  // counters and the heap's rounding take the rest, 64 bytes at most.
  const uint64_t least = 32u * 64 + 3 * 32 * sizeof(void*) + 6 * 2048;
  // With 8-byte pointers the least is 2,048 + 768 + 12,288 = 15,104 bytes, which fits the 15-bit
  // field.
  EXPECT_GE(heap, least);
  EXPECT_LE(heap, least + 64);
  EXPECT_EQ(cost >> 63, 1u) << "all given back";
}

TEST_F(Bases, TransactionsAreEncodedAsTheControllerTakesThem) {
  rig::I2cRegisterChip chip(2);
  chip[0x0003] = 0x42;
  camera.i2c_bus(0).Attach(0x0C, chip);
  Boot();
  // The log may already hold traffic from boot, so the transactions below are indexed from this
  // size.
  const size_t before = camera.i2c(0).log().size();
  EXPECT_EQ(Step("quick", 0, 0x0C), 0u);
  EXPECT_EQ(Step("read", 0, 0x0C, 0x0003), 0x42u);
  const auto& transactions = camera.i2c(0).log();
  ASSERT_EQ(transactions.size(), before + 2);
  // The first entry is the start bit 0x100 with the address shifted left, 0x0C << 1 = 0x18. The
  // last is the value 0xAB with the stop bit 0x200.
  EXPECT_THAT(transactions[before].entries, ElementsAre(0x118, 0x12, 0x34, 0x2AB));
  EXPECT_EQ(chip[0x1234], 0xAB);
  // After the sub-address, a second start addresses the chip with the read bit set, 0x18 | 1 =
  // 0x19. The final entry carries the stop bit too.
  EXPECT_THAT(transactions[before + 1].entries, ElementsAre(0x118, 0x00, 0x03, 0x119, 0x601));
  // Four bytes of nine clocks each, acknowledge included, make 36, and the start and stop add one
  // each: 38 clocks of 1 µs.
  EXPECT_EQ(transactions[before].ended - transactions[before].started, 38us) << "1 MHz";
}

// The margin step packs the trigger's result, the update type passed to the callback from bit 8,
// and the free records from bit 16. The 32 in both cases shows that a dropped batch returns its
// records just as a sent one does.
TEST_F(Bases, ABatchThatDoesNotFitTheBlankIsDropped) {
  rig::I2cRegisterChip chip(2);
  camera.i2c_bus(0).Attach(kChip, chip);
  Boot();
  // 8 entries at 1 MHz: 64 µs, and half as much again in reserve.
  EXPECT_EQ(Step("margin", 0, kChip, 95), 4u | 1u << 8 | 32u << 16);
  EXPECT_EQ(chip[0x0600], 0);
  EXPECT_THAT(log(), HasSubstr("Smb0: (Trigger) Not enough time:"));
  EXPECT_THAT(log(), HasSubstr("\t\t timeLimit 95 < txTimeUs 96\n"));
  // The limit is inclusive: 64 + 32 = 96 µs needed fits into exactly 96, while 95 was refused.
  EXPECT_EQ(Step("margin", 0, kChip, 96), 0u | 1u << 8 | 32u << 16);
  EXPECT_EQ(chip[0x0601], 0x61);
}

TEST_F(Bases, SmallOperationsOfTheI2cMaster) {
  Boot();
  const size_t before = camera.i2c(0).log().size();
  EXPECT_EQ(Step("longread", 0, kChip, 128), 1u) << "longer than 127 bytes";
  EXPECT_EQ(camera.i2c(0).log().size(), before) << "nothing on the bus";
  EXPECT_EQ(Step("wait", 0, 0), 1u);
  EXPECT_EQ(Step("wait", 0, 5), 0u);
  // The bytes are joined with the first one highest, so 01 02 03 gives 0x010203. No bytes give 0,
  // and a length of five or a null pointer gives all ones.
  EXPECT_EQ(Step("subaddr", 0, 3), 0x010203u);
  EXPECT_EQ(Step("subaddr", 0, 0), 0u);
  EXPECT_EQ(Step("subaddr", 0, 5), 0xFFFF'FFFFu);
  EXPECT_THAT(log(), HasSubstr("Smb0: can't assemble subAddr, pSubAddr Valid , addr len: 0x5\n"));
  EXPECT_EQ(Step("subaddr", 0, 2, 1), 0xFFFF'FFFFu);
  EXPECT_THAT(log(), HasSubstr("pSubAddr Invalid , addr len: 0x2\n"));
  // The debug level (20) rides in the low byte.
  EXPECT_EQ(Step("dumpaddr", 0, 0x0C, 0), 0x0C00'0000'0000'0000u | 20);
  EXPECT_THAT(log(), HasSubstr("  i2cDumpAddrs = c00000000000000, 20\n"));
  // The second argument lands in the top 16 bits, and this last argument raises the debug level
  // from 20 to 30. The level then stays, so the next call clears the address but still reads 30.
  EXPECT_EQ(Step("dumpaddr", 0, 0x0C0D, 0x5A3C), 0x0C0D'0000'0000'0000u | 30) << "debug code";
  EXPECT_EQ(Step("dumpaddr", 0, 0, 0), 30u) << "cleared";
}

TEST_F(Bases, ComputeCRC8IsTheDvbS2CrcOfAnyBuffer) {
  Boot();
  // The step puts the CRC of no bytes into the second byte, so equality with 0xBC checks both
  // values at once.
  EXPECT_EQ(Step("crc8chk", 0xEA), 0xBCu) << "check value; no bytes give 0";
  constexpr uint64_t kSeed = 2024;
  constexpr uint64_t kBuffers = 1000;
  // The step runs the same generator from the same seed, so the buffers never have to be passed
  // over. Both sides must draw the length first and then the bytes, with the same modulus, or all
  // later buffers differ.
  drv_test::SeededBytes bytes(kSeed);
  uint64_t summary = 0;
  std::vector<unsigned char> buffer;
  for (uint64_t n = 0; n < kBuffers; ++n) {
    buffer.resize(1 + bytes.Next() % 4096);
    for (unsigned char& byte : buffer) byte = static_cast<unsigned char>(bytes.Next());
    // The reference leaves out the x^8 term and the step's polynomial leaves out the constant
    // term: 0x1D5 without its top bit is 0xD5, and 0x1D5 >> 1 is 0xEA.
    boost::crc_optimal<8, 0xD5, 0, 0, false, false> reference;
    reference.process_bytes(buffer.data(), buffer.size());
    summary = drv_test::FoldCrc(summary, reference.checksum());
  }
  // Only the folded summary is compared, so a mismatch does not tell which buffer caused it.
  EXPECT_EQ(Step("crc8", kSeed, kBuffers, 0xEA), summary);
}

TEST_F(Bases, RawFormatsGiveTheirBitsPerPixel) {
  Boot();
  // The format values are not contiguous: 15 is valid, while 4, just past the first run, and 16
  // give 0 bits.
  const std::pair<uint64_t, uint64_t> kFormats[] = {{0, 8},   {1, 10}, {2, 12}, {3, 14},
                                                    {15, 16}, {4, 0},  {16, 0}};
  for (const auto& [format, bits] : kFormats) EXPECT_EQ(Step("rawbits", format), bits) << format;
}

}  // namespace
