// The serial buses of the always-on domain, seen from the chips on them: I2C with packet error
// codes, SPMI, the UART and the sensor control module that samples a chip by itself.
#include "kernel/dev/tests/fixture.h"
#include "kernel/dev/wire/uart.h"

namespace ktest {
namespace {

using testing::ElementsAre;

namespace uart_registers = kernel::wire::uart;

constexpr uint8_t kChipAddress = 0x2A;
constexpr uint64_t kChip = kI2cAddress.of(kChipAddress);

class Buses : public DeviceScenario {
 protected:
  Buses() { i2c.bus().Attach(kChipAddress, chip); }

  rig::SmbusBlockChip chip{kChipAddress};
};

TEST_F(Buses, I2cBlocksCarryTheirPacketErrorCode) {
  image.Boot();
  const Bytes sent = Pattern(20, 3);
  Fill(sent);
  EXPECT_EQ(Ask(Command::kI2cBlockWrite, kChip | kI2cCommand.of(0x40) | kLength.of(20)), kOk);
  EXPECT_EQ(chip.block(0x40), sent);
  EXPECT_EQ(chip.refused_writes(), 0u);
  // The master's domain is powered for each transaction only.
  EXPECT_FALSE(power_manager.IsOn(kI2cPowerKey));

  chip.block(0x41) = Pattern(25, 9);
  const uint64_t reply = Ask(Command::kI2cBlockRead, kChip | kI2cCommand.of(0x41));
  EXPECT_EQ(kReplyStatus.in(reply), kOk);
  ASSERT_EQ(kReplyLength.in(reply), 25u);
  EXPECT_EQ(Contents(25), chip.block(0x41));

  chip.SpoilNextCode();
  EXPECT_EQ(kReplyStatus.in(Ask(Command::kI2cBlockRead, kChip | kI2cCommand.of(0x41))),
            kBadChecksum);
  EXPECT_EQ(kReplyStatus.in(Ask(Command::kI2cBlockRead, kI2cAddress.of(0x33))), kNotFound);
  // What went wrong left the master able to go on.
  EXPECT_EQ(kReplyStatus.in(Ask(Command::kI2cBlockRead, kChip | kI2cCommand.of(0x41))), kOk);
}

TEST_F(Buses, I2cRefusesWhatTheMasterCannotHold) {
  image.Boot();
  // Address, command, count and code leave 124 of the 128 bytes for data.
  EXPECT_EQ(Ask(Command::kI2cBlockWrite, kChip | kLength.of(125)), kBadArgument);
  EXPECT_EQ(chip.refused_writes(), 0u);
}

constexpr uint8_t kSlave = 3;
constexpr uint16_t kSpmiRegisters = 0x0120;

class Spmi : public DeviceScenario {
 protected:
  Spmi() { spmi.Attach(kSlave, pmic); }

  /// The length of each command of the last sequence, and whether it was marked last. The code
  /// of an extended form carries its length less one in the bits of `length_mask`.
  std::vector<std::pair<unsigned, bool>> Commands(uint32_t form, uint32_t length_mask) const {
    std::vector<std::pair<unsigned, bool>> commands;
    for (const uint32_t word : spmi.last_sequence()) {
      EXPECT_EQ(word & 0xFF & ~length_mask, form);
      EXPECT_EQ((word >> 8) & 0xF, kSlave);
      commands.emplace_back((word & length_mask) + 1, (word >> 15) & 1);
    }
    return commands;
  }

  uint8_t Register(uint16_t address) { return pmic[address]; }

  rig::SpmiRegisterChip pmic;
};

TEST_F(Spmi, FortyBytesGoAsCommandsOfSixteenBytesAtMost) {
  image.Boot();
  const uint64_t at = kSpmiSlave.of(kSlave) | kSpmiAddress.of(kSpmiRegisters) | kLength.of(40);
  const Bytes sent = Pattern(40, 1);
  Fill(sent);
  ASSERT_EQ(Ask(Command::kSpmiWrite, at), kOk);
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(Register(kSpmiRegisters + i), sent[i]);
  EXPECT_THAT(Commands(0x00, 0x0F),
              ElementsAre(std::pair(16u, false), std::pair(16u, false), std::pair(8u, true)));
  EXPECT_EQ(spmi.last_sequence()[1] >> 16, kSpmiRegisters + 16u);

  for (uint16_t i = 0; i < 40; ++i) pmic[kSpmiRegisters + i] = static_cast<uint8_t>(200 - i);
  Fill(Bytes(40));
  ASSERT_EQ(Ask(Command::kSpmiRead, at), kOk);
  const Bytes read = Contents(40);
  for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], 200 - i);
  EXPECT_THAT(Commands(0x20, 0x0F),
              ElementsAre(std::pair(16u, false), std::pair(16u, false), std::pair(8u, true)));

  Fill(Bytes(40));
  ASSERT_EQ(Ask(Command::kSpmiReadLong, at), kOk);
  EXPECT_EQ(Contents(40), read);
  EXPECT_THAT(Commands(0x38, 0x07),
              testing::Each(testing::Field(&std::pair<unsigned, bool>::first, 8u)));
  EXPECT_EQ(spmi.last_sequence().size(), 5u);
}

TEST_F(Spmi, UnansweredWritesAndBadReadsAreReported) {
  image.Boot();
  const uint64_t at = kSpmiSlave.of(kSlave) | kSpmiAddress.of(kSpmiRegisters) | kLength.of(12);
  spmi.RefuseNext();
  EXPECT_EQ(Ask(Command::kSpmiWriteLong, at), kNotReady);
  spmi.SpoilNextRead();
  EXPECT_EQ(Ask(Command::kSpmiRead, at), kBadChecksum);
  EXPECT_EQ(Ask(Command::kSpmiWriteLong, at), kOk);
}

TEST_F(DeviceScenario, UartBytesGoRoundTheLoopAndToThePeer) {
  image.Boot();
  const Bytes sent = Pattern(40, 5);
  Fill(sent);
  EXPECT_EQ(Ask(Command::kUartLoopBack, sent.size()), sent.size());
  EXPECT_EQ(Contents(sent.size()), sent);

  Bytes heard;
  uart.Listen([&](uint8_t byte) { heard.push_back(byte); });
  Fill(Pattern(10, 7));
  EXPECT_EQ(Ask(Command::kUartSend, 10), 10u);
  board.RunFor(5ms);
  EXPECT_EQ(heard, Pattern(10, 7));

  const Bytes answer = Pattern(24, 11);
  uart.Send(answer);
  EXPECT_EQ(Ask(Command::kUartReceive, answer.size()), answer.size());
  EXPECT_EQ(Contents(answer.size()), answer);
}

TEST_F(DeviceScenario, UartRateAndTriggerLevelsReachTheRegisters) {
  image.Boot();
  // 24 MHz / (115,200 x 13) = 16.03: divisor 16, oversampling 16 - 3.
  EXPECT_EQ(Ask(Command::kUartReceiveTrigger, 8), 4u);
  EXPECT_EQ(uart.Peek32(uart_registers::kBaud), 0x3000Fu);
  EXPECT_EQ(Ask(Command::kUartReceiveTrigger, 16), 8u);
  for (const uint64_t refused : {0, 6, 20}) {
    EXPECT_EQ(Ask(Command::kUartReceiveTrigger, refused), kBadArgument) << refused;
  }
  const uint32_t fifo_control = uart.Peek32(uart_registers::kFifoControl);
  EXPECT_EQ(uart_registers::fifo_control::kReceiveTrigger.in(fifo_control), 3u);
  EXPECT_EQ(Ask(Command::kUartReceiveTrigger, 4), 16u);
}

TEST_F(DeviceScenario, TheSensorControlModuleSamplesAChipAtOneKilohertz) {
  CountingSensor sensor;
  i2c.bus().Attach(kSensorAddress, sensor);
  for (uint32_t i = 1; i < kSensorSampleBytes; ++i) sensor[kSensorRegister + i] = 0xA0 + i;
  image.Boot();

  ASSERT_EQ(Ask(Command::kScmStart, 1000), kOk);
  const uint8_t reads_before = sensor.reads();
  board.RunFor(20ms);
  const uint64_t samples = Ask(Command::kScmRead);
  const uint64_t runs = scm.Runs(kScmChannel);
  EXPECT_EQ(Ask(Command::kScmStop), kOk);
  EXPECT_NEAR(static_cast<double>(runs), 20, 1);
  // A run may be under way while the samples are read.
  EXPECT_GE(samples + 1, runs);
  EXPECT_LE(samples, runs);
  // The model reads the chip as a run begins.
  EXPECT_GE(sensor.reads() - reads_before, runs);
  EXPECT_LE(sensor.reads() - reads_before, runs + 1);

  const Bytes read = Contents(samples * kSensorSampleBytes);
  for (size_t sample = 0; sample < samples; ++sample) {
    const auto bytes = std::span(read).subspan(sample * kSensorSampleBytes, kSensorSampleBytes);
    EXPECT_EQ(bytes[0], reads_before + 1 + sample);
    EXPECT_THAT(bytes.subspan(1), ElementsAre(0xA1, 0xA2, 0xA3, 0xA4, 0xA5));
  }
}

TEST_F(DeviceScenario, AfterABusErrorTheModuleTellsTheChannelAndSamplesOn) {
  CountingSensor sensor;
  i2c.bus().Attach(kSensorAddress, sensor);
  image.Boot();
  ASSERT_EQ(Ask(Command::kScmStart, 1000), kOk);
  board.RunFor(5ms);
  // The first sample has switched the data interrupt off.
  EXPECT_EQ(Ask(Command::kScmEvents), kScmData.of(1));

  i2c.bus().RefuseNext();
  board.RunFor(2ms);
  const uint64_t runs = scm.Runs(kScmChannel);
  board.RunFor(10ms);
  // The lost run is reported as an error, and the ring is worth another look.
  EXPECT_EQ(Ask(Command::kScmEvents), kScmData.of(2) | kScmErrors.of(1));
  EXPECT_NEAR(static_cast<double>(scm.Runs(kScmChannel) - runs), 10, 1);
  EXPECT_EQ(Ask(Command::kScmStop), kOk);
}

}  // namespace
}  // namespace ktest
