// The "i2c" service on a board whose bus 2 has an I2C master with an I2CController: the host's
// register reads and writes reach the chips through the master's command FIFO, and each failure of
// the bus comes back as its own status while the bus serves on.
#include <cstdio>
#include <string>

#include "kernel/dev/wire/i2c.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/i2c_service.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using spu::wire::I2CServiceRequest;
using testing::ElementsAre;

constexpr uint32_t kI2c = 2;  // On "misc".
constexpr uint8_t kBus = 2;
constexpr uint8_t kChip = 0x50, kWideChip = 0x51;
constexpr uint32_t kWide = 1u << 0, kLowByteFirst = 1u << 1, kRetry = 1u << 8, kFatal = 1u << 9;

std::vector<std::byte> Request(uint32_t flags, uint8_t address, uint16_t reg, uint8_t length,
                               std::vector<uint8_t> data = {}) {
  std::vector<std::byte> bytes = Bytes(I2CServiceRequest{
      .flags = flags, .bus = kBus, .address = address, .reg = reg, .length = length});
  for (const uint8_t byte : data) bytes.push_back(std::byte{byte});
  return bytes;
}

std::vector<uint8_t> Values(const std::vector<std::byte>& bytes) {
  std::vector<uint8_t> values;
  for (const std::byte byte : bytes) values.push_back(std::to_integer<uint8_t>(byte));
  return values;
}

class I2cControllerScenario : public Scenario {
 protected:
  explicit I2cControllerScenario(const char* image = "aopfw_i2cm_controller")
      : aop(board, {.imu = true, .image = image}) {}

  void SetUp() override {
    aop.buses().i2c(kBus).Attach(kChip, chip);
    aop.buses().i2c(kBus).Attach(kWideChip, wide_chip);
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }
  AopHost::Reply Read(uint32_t flags, uint8_t address, uint16_t reg, uint8_t length) {
    return aop.hub().Call("misc", kI2c, I2CServiceRequest::kRead,
                          Request(flags, address, reg, length));
  }
  uint32_t Write(uint32_t flags, uint8_t address, uint16_t reg, std::vector<uint8_t> data) {
    const auto length = static_cast<uint8_t>(data.size());
    return aop.hub()
        .Call("misc", kI2c, I2CServiceRequest::kWrite, Request(flags, address, reg, length, data))
        .status;
  }
  I2cMaster& master() { return aop.buses().i2c_master(kBus); }

  AopBoard aop;
  I2cRegisterChip chip;
  I2cRegisterChip wide_chip{2};
};

TEST_F(I2cControllerScenario, RegistersAreReadAndWrittenThroughTheController) {
  ASSERT_EQ(Write(0, kChip, 4, {1, 2, 3}), spu::kOk);
  EXPECT_THAT((std::vector<uint8_t>{chip[4], chip[5], chip[6]}), ElementsAre(1, 2, 3));
  chip[0x20] = 0xA5;
  chip[0x21] = 0x5A;
  const AopHost::Reply reply = Read(0, kChip, 0x20, 2);
  EXPECT_EQ(reply.status, spu::kOk);
  EXPECT_THAT(Values(reply.payload), ElementsAre(0xA5, 0x5A));
}

TEST_F(I2cControllerScenario, SixteenBitRegistersGoHighByteFirstUnlessTheFlagsSayOtherwise) {
  ASSERT_EQ(Write(kWide, kWideChip, 0x1234, {7}), spu::kOk);
  EXPECT_EQ(wide_chip[0x1234], 7);
  ASSERT_EQ(Write(kWide | kLowByteFirst, kWideChip, 0x1234, {9}), spu::kOk);
  EXPECT_EQ(wide_chip[0x3412], 9) << "0x34 went first";
  EXPECT_THAT(Values(Read(kWide, kWideChip, 0x1234, 1).payload), ElementsAre(7));
}

TEST_F(I2cControllerScenario, LengthsBeyondTheBusAreRefused) {
  EXPECT_EQ(Read(0, kChip, 0, 129).status, spu::kBadArgument) << "over the service's 128";
  EXPECT_EQ(Read(0, kChip, 0, 100).status, spu::kBadArgument) << "over the bus's 64";
  EXPECT_EQ(Write(0, kChip, 0, std::vector<uint8_t>(64, 1)), spu::kBadArgument);
  EXPECT_EQ(chip[0], 0) << "nothing reached the chip";
  EXPECT_EQ(Write(0, kChip, 0, std::vector<uint8_t>(63, 1)), spu::kOk) << "with the register, 64";
  EXPECT_EQ(chip[62], 1);
}

TEST_F(I2cControllerScenario, AMissingAcknowledgeIsTriedOnceMoreWithRetry) {
  aop.buses().i2c(kBus).RefuseNext();
  EXPECT_EQ(Read(0, kChip, 0, 1).status, spu::kNoDevice);
  aop.buses().i2c(kBus).RefuseNext();
  EXPECT_EQ(Read(kRetry, kChip, 0, 1).status, spu::kOk) << "the second attempt";
  aop.buses().i2c(kBus).RefuseNext(2);
  EXPECT_EQ(Read(kRetry, kChip, 0, 1).status, spu::kNoDevice) << "two attempts in all";
  EXPECT_EQ(Read(0, 0x60, 0, 1).status, spu::kNoDevice) << "nobody at that address";
  EXPECT_EQ(Read(0, kChip, 0, 1).status, spu::kOk);

  const ReportChannel traffic = aop.host().reports().Refresh()["I2C traffic"];
  EXPECT_EQ(traffic["eNoDev"].value, 5u) << "one a refused attempt";
  EXPECT_EQ(traffic["transCnt"].value, 7u);
  EXPECT_EQ(traffic["success"].value, 2u);
  EXPECT_EQ(traffic["errorCnt"].value, 5u);
  // Each read: address, register, address, one byte.
  EXPECT_EQ(traffic["bytesCnt"].value, 2u * 4);
}

TEST_F(I2cControllerScenario, TheMasterIsPoweredOnlyWhileTransactionsRun) {
  chip[0] = 1;
  ASSERT_EQ(Read(0, kChip, 0, 1).status, spu::kOk);
  const ReportChannel power = aop.host().reports().Refresh()["I2C Power"];
  EXPECT_EQ(power["ON"].second_value, 1u) << "entered once";
  EXPECT_GT(power["ON"].value, 0u);
  EXPECT_EQ(aop.host().reports().Refresh()["I2C traffic"]["intrCnt"].value, 1u)
      << "the whole transaction ended on one interrupt";
}

TEST_F(I2cControllerScenario, ADeviceMarkedFatalStopsTheHubWhenBothAttemptsFail) {
  chip[0] = 3;
  EXPECT_EQ(Read(kRetry | kFatal, kChip, 0, 1).status, spu::kOk);
  aop.buses().i2c(kBus).RefuseNext(2);
  std::vector<std::byte> payload(sizeof(uint32_t));
  const std::vector<std::byte> request = Request(kRetry | kFatal, kChip, 0, 1);
  payload.insert(payload.end(), request.begin(), request.end());
  AopHost::Endpoint& misc = aop.hub().endpoint("misc");
  aop.hub().SendMessage("misc", kI2c,
                        aop.hub().Message(misc, 1, I2CServiceRequest::kRead, 1, payload));
  EXPECT_THAT(aop.host().crash_log().AwaitCrash(1s).message(),
              testing::HasSubstr("I2C slave error"));
}

TEST_F(I2cControllerScenario, ControllerErrorsMapToTheirStatusesAndTheBusServesOn) {
  struct Case {
    const char* what;
    uint32_t bits;
    uint32_t status;
  };
  const Case cases[] = {
      {"a jammed bus", 1u << 24, 0xE00002CA},
      {"a clock time-out", 1u << 6, 0xE00002E9},
      {"a transfer time-out", 1u << 23, 0xE00002E9},
  };
  for (const Case& c : cases) {
    master().RaiseError(c.bits);
    EXPECT_EQ(Read(0, kChip, 0, 1).status, c.status) << c.what;
    chip[0] = 0x42;
    EXPECT_THAT(Values(Read(0, kChip, 0, 1).payload), ElementsAre(0x42)) << "after " << c.what;
  }
}

TEST_F(I2cControllerScenario, ARunThatDoesNotEndIsStoppedAfterTenMilliseconds) {
  master().HoldClock(true);
  const auto before = board.now();
  EXPECT_EQ(Read(0, kChip, 0, 2).status, spu::kInternalError) << "the FIFOs were not done";
  EXPECT_GE(board.now() - before, 10ms);
  EXPECT_LT(board.now() - before, 20ms);
  const ReportChannel traffic = aop.host().reports().Refresh()["I2C traffic"];
  EXPECT_EQ(traffic["eTimeout"].value, 0u) << "counted only when the FIFOs show the run done";
  EXPECT_EQ(traffic["errorCnt"].value, 1u);
  master().HoldClock(false);
  chip[0] = 0x11;
  EXPECT_THAT(Values(Read(0, kChip, 0, 1).payload), ElementsAre(0x11));
}

/// The master finishes the run but its interrupt never comes: the 10 ms time-out finds the FIFOs
/// done, takes the bytes and counts the time-out.
TEST_F(I2cControllerScenario, ARunWhoseInterruptNeverComesEndsAtItsTimeOut) {
  chip[0] = 0x5A;
  master().CutInterrupt(true);
  const auto before = board.now();
  const AopHost::Reply reply = Read(0, kChip, 0, 1);
  EXPECT_GE(board.now() - before, 10ms);
  EXPECT_EQ(reply.status, spu::kOk);
  EXPECT_THAT(Values(reply.payload), ElementsAre(0x5A));
  const ReportChannel traffic = aop.host().reports().Refresh()["I2C traffic"];
  EXPECT_EQ(traffic["eTimeout"].value, 1u);
  EXPECT_EQ(traffic["success"].value, 1u);
  master().CutInterrupt(false);
  chip[0] = 0x5B;
  EXPECT_THAT(Values(Read(0, kChip, 0, 1).payload), ElementsAre(0x5B));
}

/// The controller is started with the flag that makes such a time-out fatal.
class I2cFatalTimeoutScenario : public I2cControllerScenario {
 protected:
  I2cFatalTimeoutScenario() : I2cControllerScenario("aopfw_i2cm_fatal_timeout") {}
};

TEST_F(I2cFatalTimeoutScenario, OnlyATimeOutOfAFinishedRunStopsTheHub) {
  chip[0] = 7;
  EXPECT_THAT(Values(Read(0, kChip, 0, 1).payload), ElementsAre(7));
  master().HoldClock(true);
  EXPECT_EQ(Read(0, kChip, 0, 1).status, spu::kInternalError) << "a run not done is no time-out";
  master().HoldClock(false);
  EXPECT_THAT(Values(Read(0, kChip, 0, 1).payload), ElementsAre(7));

  master().CutInterrupt(true);
  std::vector<std::byte> payload(sizeof(uint32_t));
  const std::vector<std::byte> request = Request(0, kChip, 0, 1);
  payload.insert(payload.end(), request.begin(), request.end());
  AopHost::Endpoint& misc = aop.hub().endpoint("misc");
  aop.hub().SendMessage("misc", kI2c,
                        aop.hub().Message(misc, 1, I2CServiceRequest::kRead, 1, payload));
  EXPECT_THAT(aop.host().crash_log().AwaitCrash(1s).message(),
              testing::HasSubstr("unexpected i2c timeout"));
}

/// Bus 2 names only its master's record: the device finds the controller started on it.
class I2cMasterRecordScenario : public I2cControllerScenario {
 protected:
  I2cMasterRecordScenario() : I2cControllerScenario("aopfw_i2cm_master_record") {}
};

TEST_F(I2cMasterRecordScenario, RegistersAreReachedThroughTheControllerOfTheRecord) {
  ASSERT_EQ(Write(0, kChip, 8, {4, 5}), spu::kOk);
  EXPECT_THAT((std::vector<uint8_t>{chip[8], chip[9]}), ElementsAre(4, 5));
  EXPECT_THAT(Values(Read(0, kChip, 8, 2).payload), ElementsAre(4, 5));
  aop.buses().i2c(kBus).RefuseNext();
  EXPECT_EQ(Read(0, kChip, 8, 2).status, spu::kNoDevice);
}

std::string Hex(unsigned byte) {
  char text[3];
  snprintf(text, sizeof(text), "%02x", byte & 0xFF);
  return text;
}

/// A register chip that writes down what reached it on the wire: "Sw"/"Sr" for a start with the
/// write or read flag, a written byte in hex, "<" before a byte it answered, "P" for a stop.
class WireChip : public I2cRegisterChip {
 public:
  bool Start(bool read) override {
    Note(read ? "Sr" : "Sw");
    return I2cRegisterChip::Start(read);
  }
  bool Write(uint8_t byte) override {
    Note(Hex(byte));
    return I2cRegisterChip::Write(byte);
  }
  uint8_t Read() override {
    const uint8_t byte = I2cRegisterChip::Read();
    Note("<" + Hex(byte));
    return byte;
  }
  void Stop() override { Note("P"); }
  const std::string& wire() const { return wire_; }

 private:
  void Note(const std::string& what) { wire_ += (wire_.empty() ? "" : " ") + what; }
  std::string wire_;
};

/// The image's own clients call the controller as no register device does; the loader's 'tI2C'
/// picks which calls (bits 0-7) and how many clients (bits 8-15).
class I2cClientScenario : public Scenario {
 protected:
  I2cClientScenario() : aop(board, {.imu = true, .image = "aopfw_i2cm_controller"}) {}

  /// The master's timing register comes out of reset with both FIFO thresholds at 4.
  static constexpr uint32_t kResetTiming = 0x0404;

  void Boot(uint32_t setting) {
    aop.buses().i2c_master(kBus).Write(kernel::wire::i2c::kTiming, 4, kResetTiming);
    aop.buses().i2c(kBus).Attach(kChip, chip);
    aop.coprocessor().loader().Patch("tI2C", setting);
    aop.Boot();
  }
  void AwaitClient(const std::string& line) { aop.host().syslog().AwaitLine("i2c client " + line); }
  uint64_t Traffic(const char* counter) {
    return aop.host().reports().Refresh()["I2C traffic"][counter].value;
  }
  uint32_t Timing() { return aop.buses().i2c_master(kBus).Peek32(kernel::wire::i2c::kTiming); }

  AopBoard aop;
  WireChip chip;
};

TEST_F(I2cClientScenario, MalformedListsAreRefusedBeforeTheBus) {
  Boot(1);
  for (const char* line :
       {"unstopped: e00002c2", "unstarted: e00002c2", "high bits: e00002c2", "overread: e00002c2"})
    AwaitClient(line);
  EXPECT_EQ(chip.wire(), "");
  EXPECT_EQ(Traffic("transCnt"), 0u) << "no transaction was queued";
  chip[0x10] = 0x3C;
  const AopHost::Reply reply =
      aop.hub().Call("misc", kI2c, I2CServiceRequest::kRead,
                     Bytes(I2CServiceRequest{
                         .flags = 0, .bus = kBus, .address = kChip, .reg = 0x10, .length = 1}));
  EXPECT_EQ(reply.status, spu::kOk) << "the controller serves on";
  EXPECT_EQ(chip.wire(), "Sw 10 Sr <3c P");
}

/// Two register reads in one list, the last stop on a read: one run in read-count mode, whose end
/// is the read FIFO holding all 2 + 3 bytes.
TEST_F(I2cClientScenario, AListOfTwoReadsRunsAtOnceAndEndsOnItsReadCount) {
  for (uint8_t i = 0; i < 2; ++i) chip[0x10 + i] = 0x01 + i;
  for (uint8_t i = 0; i < 3; ++i) chip[0x20 + i] = 0x03 + i;
  Boot(2);
  AwaitClient("two reads: 0 01 02 03 04 05");
  EXPECT_EQ(chip.wire(), "Sw 10 Sr <01 <02 P Sw 20 Sr <03 <04 <05 P");
  EXPECT_EQ(Timing(), 0x0504u) << "the read count in bits 8-15, the rest as it was";
  EXPECT_EQ(Traffic("intrCnt"), 1u);
  EXPECT_EQ(Traffic("transCnt"), 1u);
  EXPECT_EQ(Traffic("success"), 1u);
  // Addresses, registers and read addresses one byte each, then 2 and 3 bytes read.
  EXPECT_EQ(Traffic("bytesCnt"), 6u + 5);
}

/// Several stops, the last on a written byte: the run ends when the command FIFO is empty.
TEST_F(I2cClientScenario, ListsWhoseLastStopWritesEndOnAnEmptyCommandFifo) {
  chip[0x10] = 0xAA;
  chip[0x11] = 0xBB;
  Boot(3);
  AwaitClient("two writes: 0");
  AwaitClient("read then write: 0 aa bb");
  EXPECT_EQ(chip.wire(), "Sw 30 11 22 P Sw 40 33 P Sw 10 Sr <aa <bb P Sw 50 44 P");
  EXPECT_THAT((std::vector<uint8_t>{chip[0x30], chip[0x31], chip[0x40], chip[0x50]}),
              ElementsAre(0x11, 0x22, 0x33, 0x44));
  EXPECT_EQ(Timing(), 0x0400u) << "the command threshold at 0: an empty FIFO";
  EXPECT_EQ(Traffic("intrCnt"), 2u) << "one a list";
  EXPECT_EQ(Traffic("success"), 2u);
  EXPECT_EQ(Traffic("bytesCnt"), 7u + 8);
}

/// Reader i reads register i. Each takes the highest free slot and the lowest ready slot runs
/// next: reader 0 (slot 15) is on the bus before the others queue, then readers 15 (slot 0) to 1.
TEST_F(I2cClientScenario, SixteenClientsAtOnceEachGetASlot) {
  for (uint8_t i = 0; i < 16; ++i) chip[i] = 0x80 + i;
  Boot(4 | 16 << 8);
  for (unsigned i = 0; i < 16; ++i)
    AwaitClient("reader " + std::to_string(i) + ": 0 " + Hex(0x80 + i));
  std::string wire = "Sw 00 Sr <80 P";
  for (unsigned i = 15; i >= 1; --i) wire += " Sw " + Hex(i) + " Sr <" + Hex(0x80 + i) + " P";
  EXPECT_EQ(chip.wire(), wire);
  EXPECT_EQ(Traffic("transCnt"), 16u);
  EXPECT_EQ(Traffic("success"), 16u);
}

TEST_F(I2cClientScenario, TheSeventeenthClientAtOnceFindsNoSlotAndStopsTheHub) {
  EXPECT_ANY_THROW(Boot(4 | 17 << 8)) << "the hub stops while it starts its buses";
  const std::string crash = aop.host().crash_log().AwaitCrash(1s).message();
  EXPECT_THAT(crash, testing::HasSubstr("I2CController.cpp"));
  EXPECT_THAT(crash, testing::EndsWith(" 0")) << "no slot free";
  EXPECT_EQ(chip.wire().find("Sw 10"), std::string::npos) << "the seventeenth read never ran";
}

}  // namespace
}  // namespace rig
