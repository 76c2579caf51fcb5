// The "i2c" service as the host uses it: register reads and writes on the SCM-driven buses, the
// presence test that opens them to one chip, and what a failing bus answers.
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/i2c_service.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using spu::wire::I2CServiceRequest;
using testing::ElementsAre;

constexpr uint32_t kI2c = 2;  // On "misc".
constexpr uint8_t kChip = AopBuses::kTemperatureChipAddress;

std::vector<std::byte> Request(uint8_t bus, uint8_t address, uint16_t reg, uint8_t length,
                               std::vector<uint8_t> data = {}) {
  std::vector<std::byte> bytes = Bytes(
      I2CServiceRequest{.flags = 0, .bus = bus, .address = address, .reg = reg, .length = length});
  for (const uint8_t byte : data) bytes.push_back(std::byte{byte});
  return bytes;
}

std::vector<uint8_t> Values(const std::vector<std::byte>& bytes) {
  std::vector<uint8_t> values;
  for (const std::byte byte : bytes) values.push_back(std::to_integer<uint8_t>(byte));
  return values;
}

class I2cServiceScenario : public HubScenario {
 protected:
  AopHost::Reply Read(uint8_t bus, uint8_t address, uint16_t reg, uint8_t length) {
    return hub().Call("misc", kI2c, I2CServiceRequest::kRead, Request(bus, address, reg, length));
  }
  HubTemperatureChip& chip() { return aop.buses().temperature_chip(); }
};

TEST_F(I2cServiceScenario, ThePresenceTestOpensTheBusToItsChipAlone) {
  const AopHost::Reply identity = Read(0, kChip, 0, 2);
  EXPECT_EQ(identity.status, spu::kOk);
  EXPECT_THAT(Values(identity.payload), ElementsAre(0x0E, 0x74));

  I2cRegisterChip other;
  aop.buses().i2c(0).Attach(0x34, other);
  EXPECT_EQ(Read(0, 0x34, 0, 1).status, spu::kNoDevice);
  EXPECT_EQ(aop.buses().scm(0).Runs(2), 2u) << "the presence test and the read, no more";
}

TEST_F(I2cServiceScenario, AWriteReachesTheChipWithOnlyTheBytesThatCameWithIt) {
  ASSERT_EQ(hub()
                .Call("misc", kI2c, I2CServiceRequest::kWrite, Request(0, kChip, 4, 3, {1, 2, 3}))
                .status,
            spu::kOk);
  EXPECT_THAT((std::vector<uint8_t>{chip()[4], chip()[5], chip()[6]}), ElementsAre(1, 2, 3));
  EXPECT_THAT(Values(Read(0, kChip, 4, 3).payload), ElementsAre(1, 2, 3));

  // A count beyond the data is refused before anything goes on the bus.
  EXPECT_EQ(
      hub().Call("misc", kI2c, I2CServiceRequest::kWrite, Request(0, kChip, 8, 4, {9, 9})).status,
      spu::kBadArgument);
  EXPECT_EQ(chip()[8], 0);
}

TEST_F(I2cServiceScenario, RequestsOutsideTheRulesAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::byte> input;
    uint32_t status;
  };
  const Case cases[] = {
      {"a read longer than 128 bytes", Request(0, kChip, 0, 129), spu::kBadArgument},
      {"a request cut short", std::vector<std::byte>(5), spu::kBadArgument},
      {"a bus without a controller", Request(2, kChip, 0, 1), spu::kError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hub().Call("misc", kI2c, I2CServiceRequest::kRead, c.input).status, c.status)
        << c.what;
  }
}

TEST_F(I2cServiceScenario, BusFailuresComeBackMappedAndTheBusServesOn) {
  aop.buses().i2c(0).RefuseNext();
  EXPECT_EQ(Read(0, kChip, 0, 2).status, 0xE00002EBu) << "the run failed";

  aop.buses().scm(0).HangNextRun();
  const auto before = board.now();
  EXPECT_EQ(Read(0, kChip, 0, 2).status, spu::kTimeout);
  EXPECT_GE(board.now() - before, 50ms);

  EXPECT_THAT(Values(Read(0, kChip, 0, 2).payload), ElementsAre(0x0E, 0x74));
}

/// The loader's 'ri2c' setting, on a board whose chip at the presence test's address reads
/// 0x740F: the test fails, so only the setting's low byte can open the SCM-driven buses.
struct OpenAllBuses {
  const char* name;
  uint32_t setting;
  uint32_t status;  ///< Of a read at the presence test's address and at another.
};

class I2cServiceSettingScenario : public I2cServiceScenario,
                                  public testing::WithParamInterface<OpenAllBuses> {
 protected:
  void SetUp() override {
    chip()[0] = 0x0F;
    aop.buses().i2c(0).Attach(0x34, other);
    aop.coprocessor().loader().Patch("ri2c", GetParam().setting);
    I2cServiceScenario::SetUp();
  }
  I2cRegisterChip other;
};

TEST_P(I2cServiceSettingScenario, OnlyTheSettingsLowByteOpensTheBuses) {
  EXPECT_EQ(Read(0, kChip, 0, 2).status, GetParam().status);
  EXPECT_EQ(Read(0, 0x34, 0, 1).status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Settings, I2cServiceSettingScenario,
                         testing::Values(OpenAllBuses{"Unset", 0, spu::kNoDevice},
                                         OpenAllBuses{"LowByte", 1, spu::kOk},
                                         OpenAllBuses{"HigherBytesOnly", 0x100, spu::kNoDevice}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rig
