// The IMX414 ES2: identity and provisioning at construction, boot settings by fuse type and
// module variant, the host's boot sequence before each initialisation, and link test patterns.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "q6isp/drivers/SENSOR/IMX414/imx414_settings.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414ES2";

namespace id = imx414::identity;
namespace boot = imx414::boot;

constexpr uint8_t kFuseFull = 8;
constexpr uint8_t kFuseShort = 4;

bool IsYbFrev0(uint8_t frev0) {
  return frev0 == 0x1A || frev0 == 0x22 || frev0 == 0x2A || frev0 == 0x32;
}
bool IsUwFrev0(uint8_t frev0) { return frev0 == 0xF2 || frev0 == 0xEA; }

}  // namespace

CImageSensorIMX414ES2::CImageSensorIMX414ES2(const char* name, CObject* parent,
                                             CSMBusController* bus,
                                             const sSensorModuleDeviceData* module)
    : CImageSensorIMX414(name, parent, bus, module) {
  IdentityRead();
  if (module == nullptr) UniqueIdRead();
  boot.ProvisionedSet(nvm + kUniqueIdOffset);
  CLogger::Print("IMX414ES2: fuse %02x ref %02x%02x %s, %s\n", fuseType, frev0, frev1,
                 variant == Variant::kYB ? "YB" : "UW",
                 boot.Provisioned() ? "Provisioned" : "non-Provisioned");
}

void CImageSensorIMX414ES2::IdentityRead() {
  if (port.Read(boot::kFuseType, &fuseType, 1) != 0) VRN_ERROR("IMX414ES2: ERROR read fuse type\n");
  if (port.Read(id::kFrev0, &frev0, 1) != 0) VRN_ERROR("IMX414ES2: ERROR read frev0\n");
  if (port.Read(id::kFrev1, &frev1, 1) != 0) VRN_ERROR("IMX414ES2: ERROR read frev1\n");
  if (frev1 == id::kEs2Frev1 && IsYbFrev0(frev0)) {
    variant = Variant::kYB;
  } else if (frev1 == id::kEs2Frev1 && IsUwFrev0(frev0)) {
    variant = Variant::kUW;
  } else {
    VRN_ERROR("IMX414ES2: ERROR fref %02x%02x YB\n", frev0, frev1);
    variant = Variant::kUW;
  }
}

void CImageSensorIMX414ES2::UniqueIdRead() {
  const sSensorBootSection& clock = boot.Sections()[secure_boot::kClock];
  SensorConfigUpdate(clock.pairs, clock.count);
  ISP_delay(0, 75);
  if (port.Read(boot::kUniqueId, nvm + kUniqueIdOffset, boot::kUniqueIdBytes) != 0) {
    VRN_ERROR("IMX414ES2: ERROR read uID\n");
  }
}

uint32_t CImageSensorIMX414ES2::Reset() {
  HWReset();
  const unsigned v = variant == Variant::kYB ? 0 : 1;
  if (fuseType == kFuseFull) {
    sendInit(imx414_settings::kFuse8Boot[v], imx414_settings::kFuse8Pairs);
  } else if (fuseType == kFuseShort) {
    sendInit(imx414_settings::kFuse4Boot[v], imx414_settings::kFuse4Pairs);
  } else {
    VRN_ERROR("unrecognized fuse type %x\n", fuseType);
    return 1;
  }
  ISP_delay(0, 25);
  streaming = 0;
  SecureLinkTablesSet();
  return 0;
}

uint32_t CImageSensorIMX414ES2::InitSettingsSet(unsigned int settings) {
  (void)BootSequence(0);
  CLogger::Print("WF ES2 Sensor C%04x Config FW Ver: %x.%x.%x, Cfg#: %d\n", ConfigurationNumber(),
                 0, 1, 2, settings);
  if (settings < imx414_settings::kIndices) {
    sendSensorConfig(imx414_settings::kEs2Pairs, imx414_settings::kEs2Init[settings]);
    sifrFlag = settings >= 4 && settings <= 6;
  }
  const imx4x4::ChargePumpEntry& pump = link.Variant().chargePumps[chargePump.selected];
  (void)port.Queue(imx414::link::kChargePumpA, pump.divider);
  (void)port.Queue(imx414::link::kChargePumpB, pump.divider);
  (void)port.Trigger(false, kI2CUpdateNoCheck);
  return LinkSettingsWrite();
}

void CImageSensorIMX414ES2::TestPatternSet(unsigned int pattern, bool enable) {
  CLogger::Print("IMX414 ES2: TestPatternSet idx %d - %d\n", pattern, enable);
  if (enable && (pattern == 7 || pattern == 8)) {
    if (streaming == 0) {
      pendingPattern = static_cast<uint8_t>(pattern);
      return;
    }
    ISP_delay(0, 320);
    (void)port.Write(imx414::reg::kLinkTestPattern, pattern == 7 ? 1 : 2);
    return;
  }
  CImageSensorIMX414::TestPatternSet(pattern, enable);
}
