// IMX372: the two probes, the rail order, construction and destruction.
//
// The IMX372 probe powers the position's rails, reads the identity at 0x20 and takes 03 72, or
// 03 53 when the module's build block names the IMX372's camera project (0x28, or 0). The build
// block lies at the NVM offset that bytes 6-7 give; one that would reach past the 4,096 bytes is
// not read, and the IMX353-die module is then not taken. Only a failed identity read switches the
// rails off again. The IMX372X probe never touches the rails.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX372/CImageSensorIMX372.h"
#include "vrn/core/CLogger.h"

namespace {

// Finds an IMX372 on the bus, builds its driver and switches its supplies. The first probe looks
// up the rails, powers them, reads the identity and hands the same rail record to the new driver,
// whose PowerOn and PowerOff run the static sequences again from powerRails. A null result means
// that the probe did not take the sensor, and otherwise the caller receives a driver made with
// new.
constexpr uint8_t kIdentityHigh = 0x03;
constexpr uint8_t kIdentityLow372 = 0x72, kIdentityLow353 = 0x53, kIdentityLow356 = 0x56;
constexpr uint32_t kNvmRevisionByte = 2;
constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kBuildOffsetByte = 6;  ///< Little-endian 16 bits.
constexpr size_t kProjectByte = 2;        ///< In the build block.
constexpr uint8_t kProject372 = 0x28;

// Skips a line that the board does not have, so the sequences can pass each GPIO field without
// testing it, and does nothing while there is no configurator.
void SetGpio(uint16_t gpio, bool on) {
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

// A null module or an expected id of 0 states no expectation, so the probe goes on. Only a
// non-zero id other than kChipId rules the IMX372 out.
bool ExpectedOther(const sSensorModuleDeviceData* module) {
  return module != nullptr && module->expectedSensorId != 0 &&
         module->expectedSensorId != imx372::kChipId;
}

}  // namespace

CImageSensor* CImageSensorIMX372::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long position) {
  sPowerRailInfo rails;
  // Without a power supply object or a rail list nothing fills this record, yet PowerOffSequence
  // and PowerRailUpdate still read it, so its bytes need a defined value first.
  std::memset(&rails, 0xFF, sizeof rails);
  if (CPowerSupply* power = CPowerSupply::instance) {
    void* list = nullptr;
    if (power->GetPowerRail(position, static_cast<ePowerRail>(0), &list) != 0) {
      power->PowerRailMapping(list, &rails);
      PowerOnSequence(&rails);
    }
  }
  if (ExpectedOther(module)) return nullptr;
  uint8_t id[2] = {};
  if (imx343::bus::Read(bus, imx372::kAddress, imx343::reg::kIdentity, id, 2) != 0) {
    bus->ErrorCountAdd(-1);
    PowerOffSequence(&rails);
    return nullptr;
  }
  const bool is372 = id[0] == kIdentityHigh && id[1] == kIdentityLow372;
  const bool is353 = id[0] == kIdentityHigh && id[1] == kIdentityLow353;
  if (!(is372 || is353) || !NVMDataAccessible(imx372::kAddress, bus)) return nullptr;
  // The driver is built before an IMX353 identity is settled, because the NVM reads that settle it
  // are methods of the driver.
  auto* driver = new CImageSensorIMX372(name, parent, bus, module);
  driver->CImageSensor::PowerDeviceIdSet(position);
  driver->PowerRailUpdate(&rails);
  uint8_t revision = 0;
  (void)driver->NVMReadByteFromSensor(kNvmRevisionByte, &revision);
  CLogger::Print("IMX372: %s: nvmRev:%02X %d\n", driver->NameGet(), unsigned{revision}, __LINE__);
  uint8_t header[kHeaderBytes] = {};
  driver->ReadNvmBytes(0, header, kHeaderBytes);
  // Low byte first: header bytes 0x80, 0x01 give offset 0x0180, so the block covers bytes 384 to
  // 448.
  const uint32_t at = header[kBuildOffsetByte] | uint32_t{header[kBuildOffsetByte + 1]} << 8;
  uint8_t build[kBuildBlockBytes] = {};
  // The highest offset that passes is 4,031, since 4,031 + 65 = 4,096. The sum is made in more
  // than 16 bits, so a large offset cannot wrap round and pass.
  const bool hasBlock = at + kBuildBlockBytes <= imx372::kNvmBytes;
  if (hasBlock) driver->ReadNvmBytes(at, build, kBuildBlockBytes);
  CLogger::Print("IMX372 Probably new V2 NVM format: CAMPROJ : 0x%x\n",
                 unsigned{build[kProjectByte]});
  // An IMX372 identity is enough by itself; for it the build block only feeds the log.
  if (is372) return driver;
  // hasBlock has to be tested as well: a block that was not read leaves the buffer zeroed, and
  // project 0 would otherwise be accepted.
  if (hasBlock && (build[kProjectByte] == kProject372 || build[kProjectByte] == 0)) {
    CLogger::Print("IMX372 Sensor Found!: CAMPROJ : 0x%x\n", unsigned{build[kProjectByte]});
    return driver;
  }
  // The module is an IMX353.
  delete driver;
  return nullptr;
}

CImageSensor* CImageSensorIMX372X::IsAttached(CSMBusController* bus, const char* name,
                                              CObject* parent,
                                              const sSensorModuleDeviceData* module,
                                              unsigned char ignored, unsigned long) {
  // The position serves only to find rails, which this probe leaves alone, so it is dropped here.
  return IsAttached(bus, name, parent, module, ignored);
}

// The sensor must already have power when this runs. The driver made here reports kChipId through
// IDGet although the silicon answered 03 56, and it gets no rail record from this probe.
CImageSensor* CImageSensorIMX372X::IsAttached(CSMBusController* bus, const char* name,
                                              CObject* parent,
                                              const sSensorModuleDeviceData* module,
                                              unsigned char) {
  CLogger::Print("IMX372X: %s:  LINE: %d\n", "IsAttached", __LINE__);
  if (ExpectedOther(module)) return nullptr;
  uint8_t id[2] = {};
  if (imx343::bus::Read(bus, imx372::kAddress, imx343::reg::kIdentity, id, 2) != 0) {
    bus->ErrorCountAdd(-1);
    return nullptr;
  }
  if (id[0] != kIdentityHigh || id[1] != kIdentityLow356) return nullptr;
  auto* driver = new CImageSensorIMX372(name, parent, bus, module);
  uint8_t revision = 0;
  (void)driver->NVMReadByteFromSensor(kNvmRevisionByte, &revision);
  CLogger::Print("IMX372X: %s: nvmRev:%02X %d\n", driver->NameGet(), unsigned{revision}, __LINE__);
  return driver;
}

// Supplies come up first, then the clock, then the shutdown line is raised, with a wait before the
// clock and another before the caller may use the bus.
void CImageSensorIMX372::PowerOnSequence(const sPowerRailInfo* info) {
  for (const uint16_t gpio : {info->aux1Gpio, info->dvddGpio, info->avdd2Gpio, info->avdd1Gpio}) {
    SetGpio(gpio, true);
  }
  ISP_delay(0, 2);
  SetGpio(info->clockGpio, true);
  SetGpio(info->shutdownGpio, true);
  ISP_delay(0, 3);
}

// Exactly the reverse of PowerOnSequence: shutdown falls first and the clock stops before the
// supplies go. The first wait is needed only where there is a shutdown line, hence the explicit
// test.
void CImageSensorIMX372::PowerOffSequence(const sPowerRailInfo* info) {
  if (info->shutdownGpio != kNoPowerRail) {
    SetGpio(info->shutdownGpio, false);
    ISP_delay(0, 1);
  }
  for (const uint16_t gpio :
       {info->clockGpio, info->avdd1Gpio, info->avdd2Gpio, info->dvddGpio, info->aux1Gpio}) {
    SetGpio(gpio, false);
  }
  ISP_delay(0, 1);
}

void CImageSensorIMX372::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

void CImageSensorIMX372::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

// The IMX353 constructor runs first, so the assignments in this body replace whatever it set in
// the same fields.
CImageSensorIMX372::CImageSensorIMX372(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorIMX353(name, parent, bus, module) {
  streaming = 0;
  totalH = 4224;
  totalV = 3024;
  testPatternCount = imx372::kModes;  // The count word, which InfoGet reports too.
  requestedHdrRatio = 1024;
  activeHdrRatio = 1024;
  CLogger::Print("IMX372: %s: %04X\n", NameGet(), IDGet());
  sifrSkipState = 0;
  linkFrequencyOverride = 0;
  address = imx372::kAddress;
  i2cAddress = imx372::kAddress;
  exposureMargin = 32;
  nvmSize = imx372::kNvmBytes;
  // The buffer starts zeroed and the copy stops at the smaller of the two sizes: a 1,024-byte
  // image leaves bytes 1,024 to 4,095 at zero, and a longer one is cut at nvmSize.
  nvm = new uint8_t[nvmSize]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(nvm, module->nvmImage, std::min<uint32_t>(nvmSize, module->nvmImageBytes));
  }
  NVMDataSet(nvm, nvmSize);
  for (StreamEntry& entry : streamInfo.entries) entry.enabled = 0;
  thumbnailHDiv = 8;
  thumbnailVDiv = 8;
  // The high byte is kept for the driver's lifetime by InitSettingsSet, which replaces the low
  // byte with 2 and sends just that byte to the transmitter registers.
  lpdpTransmitterLevel = 0x0200;
  lpdpTransmitter525 = 1;
  lpdpTransmitter550 = 1;
  imx343::parsers::Delete(nvmParser, dualCameraParser);
  currentConfig = 0;
  pdafDescriptor = nullptr;
}

CImageSensorIMX372::~CImageSensorIMX372() = default;

uint32_t CImageSensorIMX372::IDGet() const { return imx372::kChipId; }
