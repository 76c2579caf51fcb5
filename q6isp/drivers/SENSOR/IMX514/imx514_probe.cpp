// Finding the IMX514, its power sequences and its construction: identity, module variant, the
// built-in boot sections and, without module data, the unique id that says whether the sensor
// is provisioned.
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514.h"
#include "q6isp/drivers/SENSOR/IMX514/imx514_certificates.h"
#include "q6isp/drivers/SENSOR/IMX514/wire/imx514.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514";

namespace id414 = imx414::identity;
namespace id = imx514::identity;
namespace boot = imx414::boot;

constexpr uint64_t kTickNs = 1'000'000;  ///< The kernel tick: 1 ms.

void Gpio(uint16_t gpio, bool on) {
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

}  // namespace

void CImageSensorIMX514::PowerOnSequence(const sPowerRailInfo* rails) {
  Gpio(rails->aux1Gpio, true);
  Gpio(rails->dvddGpio, true);
  Gpio(rails->avdd1Gpio, true);
  ISP_delay(0, 2);
  Gpio(rails->shutdownGpio, true);
  Gpio(rails->clockGpio, true);
  ISP_delay(0, 6);
}

void CImageSensorIMX514::PowerOffSequence(const sPowerRailInfo* rails) {
  Gpio(rails->shutdownGpio, false);
  ISP_delay(0, 2);
  Gpio(rails->clockGpio, false);
  Gpio(rails->avdd1Gpio, false);
  Gpio(rails->dvddGpio, false);
  Gpio(rails->aux1Gpio, false);
  ISP_delay(0, 1);
}

void CImageSensorIMX514::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

void CImageSensorIMX514::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

CImageSensor* CImageSensorIMX514::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char position, unsigned long powerDevice) {
  sPowerRailInfo rails;
  std::memset(&rails, 0xFF, sizeof(rails));
  void* list = nullptr;
  if (CPowerSupply::instance != nullptr &&
      CPowerSupply::instance->GetPowerRail(powerDevice, kPowerRailSensor, &list) != 0) {
    CPowerSupply::instance->PowerRailMapping(list, &rails);
    PowerOnSequence(&rails);
  }
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx514::kChipNumber) {
    CLogger::Print("IMX514: Invalid Sensor ID: 0x%x\n", module->expectedSensorId);
    return nullptr;
  }
  CLogger::Print("IMX514 Sensor Query!SMB: %s %p\n", bus->NameGet(), static_cast<void*>(bus));
  uint8_t identity[id414::kBytes] = {};
  const secure_boot::RegisterPort port(bus, imx514::kAddress);
  if (port.Read(id414::kIdentity, identity, sizeof(identity)) != 0) {
    bus->ErrorCountAdd(-1);
    PowerOffSequence(&rails);
    return nullptr;
  }
  CLogger::Print("IMX514 IDs: %02x %02x %02x %02x\n", identity[0], identity[1], identity[2],
                 identity[7]);
  // A wrong chip keeps its rails.
  if (identity[0] != id::kModelHigh || identity[1] != id::kModelLow) return nullptr;
  if (!NVMDataAccessible(imx514::kAddress, bus)) return nullptr;
  auto* driver = new CImageSensorIMX514(name, parent, bus, module, position);
  driver->PowerDeviceIdSet(powerDevice);
  driver->PowerRailUpdate(&rails);
  return driver;
}

CImageSensorIMX514::CImageSensorIMX514(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module,
                                       unsigned char position_)
    : CImageSensorIMX414(name, parent, bus, module, imx4x4::kImx514Link, nullptr, kIMX514ModeCount),
      position(position_) {
  modes.InitConfigList(sIMX514ConfigSettingList, kIMX514ModeCount);
  modes.ParseSensorConfig(sIMX514ConfigSettingList, kIMX514ModeCount);
  modeTable = modes.Mode(0);
  totalH = 4032;
  totalV = 3024;
  exposureMargin = kMargin;
  mipi = {.count = 6, .selected = 0};
  pixelFrequency = {.count = 1, .selected = 0};
  chargePump = {.count = 1, .selected = 0};
  link.FlagSet(imx4x4::Link::kFlagUnset);
  inputClock = kInputClock;
  testWindowX = 0;
  IdentityRead();
  LoadPatchPointers();
  if (module == nullptr) UniqueIdRead();
  boot.ProvisionedSet(nvm + kUniqueIdOffset);
  CLogger::Print("IMX514: fref %02x%02x %s fuse %02x %s\n", frev0, frev1,
                 variant == Variant::kYB ? "YB" : "UW", fuseType,
                 boot.Provisioned() ? "Provisioned" : "non-Provisioned");
  link.OverrideClear();
  LinkParametersChoose();
}

void CImageSensorIMX514::IdentityRead() {
  if (port.Read(boot::kFuseType, &fuseType, 1) != 0) VRN_ERROR("IMX514: ERROR read fuse type\n");
  if (port.Read(id414::kFrev0, &frev0, 1) != 0) VRN_ERROR("IMX514ES1: ERROR read frev0\n");
  if (port.Read(id414::kFrev1, &frev1, 1) != 0) VRN_ERROR("IMX514ES1: ERROR read frev1\n");
  const bool known = frev1 == id::kFrev1;
  if (known && (frev0 == id::kFrev0YbA || frev0 == id::kFrev0YbB)) {
    variant = Variant::kYB;
  } else if (known && frev0 == id::kFrev0Uw) {
    variant = Variant::kUW;
  } else {
    // An unknown module only logs; it keeps the UW sections.
    VRN_ERROR("IMX514ES1: ERROR fref %02x%02x YB\n", frev0, frev1);
  }
}

void CImageSensorIMX514::LoadPatchPointers() {
  secure_boot::SectionSet& sections = boot.Sections();
  sections.Set(secure_boot::kClock, imx4x4::kClockSection, std::size(imx4x4::kClockSection) / 2);
  const imx514::CertificateSection& certificate =
      variant == Variant::kYB ? imx514::kYbCertificate : imx514::kUwCertificate;
  sections.Set(secure_boot::kCertificate, certificate.data(), imx514::kCertificatePairs);
  SecureLinkTablesSet514();
}

void CImageSensorIMX514::SecureLinkTablesSet514() {
  const sSensorBootSection tables[] = {{imx4x4::tables::kImx514Training, 27},
                                       {imx4x4::tables::kImx514Second, 2},
                                       {imx4x4::tables::kImx514Enable, 2}};
  link.TablesSet(tables);
}

void CImageSensorIMX514::UniqueIdRead() {
  const sSensorBootSection& clock = boot.Sections()[secure_boot::kClock];
  sendSensorConfig(clock.count, clock.pairs);
  KS_delay(0, static_cast<TICKS>((500'000 + uint64_t{clock.count} * 10'000) / kTickNs));
  ISP_delay(0, 75);
  if (port.Read(boot::kUniqueId, nvm + kUniqueIdOffset, boot::kUniqueIdBytes) != 0) {
    VRN_ERROR("IMX514: ERROR read uID\n");
  }
}

namespace {

/// The link parameters of a board that asks for the fast training (fast-link word -2).
constexpr unsigned short kFastLinkParameters[17 * 2] = {
    0x052C, 0x20, 0x052D, 0x07, 0x051D, 0x00, 0x051B, 0x02, 0x0518, 0x0C, 0x0519, 0x0C,
    0x05EC, 0x01, 0x05ED, 0x3C, 0x0554, 0x04, 0x0555, 0x65, 0x0560, 0x04, 0x0561, 0x65,
    0x0550, 0x01, 0x0524, 0x01, 0x0525, 0x01, 0x0500, 0x01, 0x0510, 0x01};
/// ... and of every other board.
constexpr unsigned short kFullLinkParameters[8 * 2] = {0x052C, 0x20, 0x052D, 0x07, 0x051D, 0x00,
                                                       0x051B, 0x02, 0x0524, 0x01, 0x0525, 0x01,
                                                       0x0500, 0x01, 0x0510, 0x01};
constexpr int32_t kFastLinkWord = -2;

}  // namespace

void CImageSensorIMX514::LinkParametersChoose() {
  const sChannelConnectivity* board =
      CSystemConfigurator::instance != nullptr
          ? CSystemConfigurator::instance->ConnectivitiesGet(position)
          : nullptr;
  if (board != nullptr && board->linkWord == kFastLinkWord) {
    fastLink = 1;
    fullTraining = false;
    linkParameters = kFastLinkParameters;
  } else {
    fastLink = 0;
    fullTraining = true;
    linkParameters = kFullLinkParameters;
  }
}
