// IMX343: the probe, construction and destruction, the rail sequences, reset and standby, and the
// host's SysCfg block for the calibration parser.
//
// A probe powers the position's rails, reads the identity at 0x10 and checks that the NVM answers;
// anything else switches the rails off again. The driver owns its NVM buffer and calibration
// records and frees them in its destructor.
#include <algorithm>
#include <cstring>
#include <new>

#include "hal/memory.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX343/imx343_device";
// The length word at offset 32 is the last four bytes of this header, and the SysCfg block starts
// right after it.
constexpr uint32_t kSysCfgHeaderBytes = 36;
constexpr uint32_t kSysCfgLengthOffset = 32;

// Skips absent rails and a missing configurator, so the sequences below can list every rail
// without checking each one.
void SetGpio(uint16_t gpio, bool on) {
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

}  // namespace

CImageSensorIMX343* CImageSensorIMX343::instance = nullptr;

// The last argument does double duty: it selects the rails to map and becomes the driver's power
// device id. Once MapRails has run, each rejecting path calls PowerOffSequence, and only a driver
// that is returned leaves the rails on.
CImageSensor* CImageSensorIMX343::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long position) {
  // A null module or an expected id of 0 accepts this sensor. The test comes before MapRails, so a
  // module meant for another sensor is turned down without touching its power.
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx343::kChipId) {
    return nullptr;
  }
  sPowerRailInfo rails;
  imx343::bus::MapRails(position, &rails);
  uint8_t id[2] = {};
  if (imx343::bus::Read(bus, imx343::kAddress, imx343::reg::kIdentity, id, 2) != 0) {
    // An unanswered address is an ordinary outcome of a probe, so the bus's error count is lowered
    // by one here. A wrong identity below leaves the count alone.
    bus->ErrorCountAdd(-1);
    PowerOffSequence(&rails);
    return nullptr;
  }
  // The order matters: the NVM check writes to registers, so it runs only once both identity bytes
  // have matched.
  if (id[0] != imx343::kIdentityHigh || id[1] != imx343::kIdentityLow ||
      !NVMDataAccessible(imx343::kAddress, bus)) {
    PowerOffSequence(&rails);
    return nullptr;
  }
  auto* driver = new CImageSensorIMX343(name, parent, bus, module, false);
  driver->PowerDeviceIdSet(position);
  driver->PowerRailUpdate(&rails);
  return driver;
}

// Selects NVM page 0, triggers a read and looks at bit 0 of the status once, without polling. The
// chain stops at the first failed transfer. A status of 0x03 passes and 0x02 fails.
bool CImageSensorIMX343::NVMDataAccessible(unsigned short address, CSMBusController* bus) {
  uint8_t status = 0;
  const bool answered = imx343::bus::WriteByte(bus, address, imx343::reg::kNvmPage, 0) == 0 &&
                        imx343::bus::WriteByte(bus, address, imx343::reg::kNvmTrigger, 1) == 0 &&
                        imx343::bus::Read(bus, address, imx343::reg::kNvmStatus, &status, 1) == 0;
  if (answered && (status & 1) != 0) return true;
  CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "Sensor NVM Data not accessible\n");
  return false;
}

// Supplies come up first, then the clock, and the shutdown pin is raised last after a delay, so
// the sensor starts with its supplies and clock present. The closing delay runs even without a
// shutdown pin, which gives the caller's first bus access the same margin.
void CImageSensorIMX343::PowerOnSequence(const sPowerRailInfo* info) {
  for (const uint16_t gpio :
       {info->aux1Gpio, info->dvddGpio, info->avdd1Gpio, info->avdd2Gpio, info->clockGpio}) {
    SetGpio(gpio, true);
  }
  if (info->shutdownGpio != kNoPowerRail) {
    ISP_delay(0, 2);
    SetGpio(info->shutdownGpio, true);
  }
  ISP_delay(0, 2);
}

// The mirror of PowerOnSequence: shutdown, then clock, then the supplies in reverse order. Keep
// the two lists in step when a rail is added.
void CImageSensorIMX343::PowerOffSequence(const sPowerRailInfo* info) {
  if (info->shutdownGpio != kNoPowerRail) {
    SetGpio(info->shutdownGpio, false);
    ISP_delay(0, 2);
  }
  if (info->clockGpio != kNoPowerRail) {
    SetGpio(info->clockGpio, false);
    ISP_delay(0, 2);
  }
  for (const uint16_t gpio : {info->avdd2Gpio, info->avdd1Gpio, info->dvddGpio, info->aux1Gpio}) {
    SetGpio(gpio, false);
  }
  ISP_delay(0, 1);
}

// The base gets an empty register window because the sensor is reached over the bus. Construction
// only fills fields and allocates; it sends nothing to the sensor itself.
CImageSensorIMX343::CImageSensorIMX343(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module, bool fake)
    : CImageSensor(name, parent, hal::Window{}, bus, imx343::kAddress, module, fake) {
  totalH = 4224;
  totalV = 3024;
  exposureMargin = kMarginUnbinned;
  requestedHdrRatio = 1024;
  activeHdrRatio = 1024;
  streaming = 0;
  sifrSkipValue = -1;
  sifrSkipState = 0;
  currentConfig = 0;
  // The buffer starts zeroed and the copy is capped at kNvmBytes, so a shorter module image leaves
  // zeros behind it and a longer one is cut.
  nvm = new uint8_t[imx343::kNvmBytes]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(nvm, module->nvmImage,
                std::min<uint32_t>(imx343::kNvmBytes, module->nvmImageBytes));
  }
  NVMDataSet(nvm, imx343::kNvmBytes);
  extBaseCalData = new q6isp::sExtBaseCalData{};
  oisCalData = new q6isp::sOisCalData{};
  pApsCalData = new (std::nothrow) q6isp::sApsCalData{};
  // This is the one allocation here that may yield null. It is only logged and construction goes
  // on, so code using pApsCalData has to allow for null.
  if (pApsCalData == nullptr) {
    CLogger::Print("pApsCalData = %p %s !!!!\n", static_cast<void*>(pApsCalData), NameGet());
  }
  calibrationScratch = new q6isp::sExtBaseCalData{};
  moduleColorRecord = imx343::parsers::NewColorRecord();
  registerSnapshot = new uint16_t[kSnapshotWords]{};
  pdafDescriptor = PDAF::SensorDescr::Get(PDAF::KA_IMX343_1x1HVC);
  // With several drivers alive, this points to the one built last.
  instance = this;
}

CImageSensorIMX343::~CImageSensorIMX343() {
  delete extBaseCalData;
  // The parsers are created over the NVM buffer, so they are deleted here, before the base's
  // destructor frees it.
  imx343::parsers::Delete(nvmParser, dualCameraParser);
  delete[] registerSnapshot;
  delete oisCalData;
  delete pApsCalData;
  delete calibrationScratch;
  delete pdafUnit;
  imx343::parsers::DeleteColorRecord(moduleColorRecord);
  // The base's destructor frees the NVM buffer (handed over by NVMDataSet).
}

uint32_t CImageSensorIMX343::IDGet() const { return imx343::kChipId; }
uint32_t CImageSensorIMX343::InterfaceType() const { return 1; }
/// The family answers the SIFR capability query with true.
uint32_t CImageSensorIMX343::SifrReservedGet() { return 1; }

void CImageSensorIMX343::PowerOn() {
  // powerRails is reinterpreted, not converted, so its storage must keep the exact layout of
  // sPowerRailInfo.
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}
void CImageSensorIMX343::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

// Turns the link off, pulses the software reset with a delay on either side, then sends the access
// sequence. Register results are ignored and the answer is 0, so a caller can't learn of a failed
// write from it.
uint32_t CImageSensorIMX343::Reset() {
  // A timestamp frequency of 0 gives 0.0 instead of a division by zero.
  const auto seconds = [] {
    const uint32_t hz = IspTimestampFrequency();
    return hz == 0 ? 0.0 : static_cast<double>(IspTimeCodeGet()) / hz;
  };
  CLogger::Print("%s::%s STRT TS: %f\n", NameGet(), "Reset", seconds());
  (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x00);
  (void)RegOneByteUpdate(imx343::reg::kLpdpEnable, 0x00);
  KS_delay(0, 1);
  (void)RegOneByteUpdate(imx343::reg::kSoftwareReset, 0x01);
  KS_delay(0, 1);
  (void)RegOneByteUpdate(imx343::reg::kSoftwareReset, 0x00);
  KS_delay(0, 1);
  // The access sequence has to follow the release of the reset and its delay; sent earlier, it
  // would reach a sensor still held in reset.
  for (const imx343::AccessWrite& w : imx343::kAccessSequence) {
    (void)RegOneByteUpdate(w.reg, w.value);
  }
  KS_delay(0, 1);
  CLogger::Print("%s::%s DONE TS: %f\n", NameGet(), "Reset", seconds());
  return 0;
}

uint32_t CImageSensorIMX343::Standby(bool enter) {
  // Only a streaming sensor can be paused or resumed. The streaming field isn't changed here, so
  // the call that leaves standby still passes this test.
  if (streaming == 0) return 1;
  (void)RegOneByteUpdate(imx343::reg::kStreamControl, enter ? 0x00 : 0x01);
  return 0;
}

// Reads the block's address from a boot argument, fetches its length from the header, then maps
// header and block together and parses. It returns 0 when there is no argument, and 1 when a block
// is already loaded or the memory can't be reached. A parse failure is logged and still returns 0.
uint32_t CImageSensorIMX343::ParserSysCfgFromBootArg(unsigned int index) {
  if (sysCfgData != nullptr) {
    VRN_ERROR("%s: %s: BootArg %u SysCfg already loaded %p", NameGet(), "ParserSysCfgFromBootArg",
              index, sysCfgData);
    return 1;
  }
  uint32_t word = 0;
  if (CEnvironment::instance == nullptr || CEnvironment::instance->BootArg(index, &word) != 0 ||
      word == 0) {
    return 0;
  }
  // The header and the block are host memory: each range is resolved in full (no wrap), and the
  // block is copied out of it before the range is let go, so no pointer outlives the wiring.
  const hal::Address header{word};
  CMMU* mmu = CMMU::instance;
  // Without an MMU instance the wiring steps are skipped and the address is resolved directly.
  if (mmu != nullptr && mmu->WireShared(header, kSysCfgHeaderBytes, 0, __LINE__) != 0) return 1;
  uint32_t length = 0;
  const auto head = hal::Resolve(header, kSysCfgHeaderBytes, hal::Access::kRead);
  if (head) std::memcpy(&length, head->data() + kSysCfgLengthOffset, sizeof length);
  // Unwired before head is tested, so the failing path releases the header too.
  if (mmu != nullptr) (void)mmu->UnwireShared(header, kSysCfgHeaderBytes, 0, __LINE__);
  if (!head) return 1;
  // The sum is made in 64 bits: a length of 0xFFFFFFF0 gives 0x100000014, where 32 bits would wrap
  // to 0x14 and pass the next check.
  const uint64_t total = uint64_t{length} + kSysCfgHeaderBytes;
  // Keeps the range inside the 32-bit address space. With word at 0xFFFFF000 there is room for
  // 4095 bytes, so a length of 4059 passes and 4060 is refused.
  if (total > UINT32_MAX - word) return 1;
  if (mmu != nullptr && mmu->WireShared(header, total, 0, __LINE__) != 0) return 1;
  const auto block = hal::Resolve(header + kSysCfgHeaderBytes, length, hal::Access::kRead);
  uint32_t result = 1;
  if (block) {
    sysCfgData = block->data();
    CLogger::Print("%s: %s: Parse syscfg data\n", NameGet(), "ParserSysCfgFromBootArg");
    if (imx343::parsers::ParseSyscfg(dualCameraParser, block->data()) != 0) {
      VRN_ERROR("%s: %s: BootArg %u SysCfg parsing failed", NameGet(), "ParserSysCfgFromBootArg",
                index);
    }
    result = 0;
  }
  // Reached whether or not the block resolved, so the second wiring is undone on both paths.
  if (mmu != nullptr) (void)mmu->UnwireShared(header, total, 0, __LINE__);
  return result;
}
