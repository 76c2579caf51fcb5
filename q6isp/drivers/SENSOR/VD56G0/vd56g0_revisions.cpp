// The VD56G0 revision classes: their initialisation and built-in boot sections.
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"
#include "q6isp/drivers/SENSOR/VD56G0/vd56g0_patches.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0B0";

namespace reg = vd56g0::reg;
namespace patches = vd56g0_patches;
constexpr size_t kPresetBytes = sizeof(PDAF::ISP::PDP);  // 4,856 bytes.

/// Initialisation pairs, given whole by the chip's maker.
constexpr unsigned short kB0Timing[21 * 2] = {
    0x0120, 0x05,   0x0121, 0x58,   0x0122, 0x03,   0x0123, 0x00,   0x012D, 0x1A,   0x0130,
    0x14,   0x0131, 0x1A,   0x0146, 0x00,   0x0147, 0xED,   0x014A, 0x00,   0x015E, 0x07,
    0x015F, 0xB4,   0x0160, 0x00,   0x0161, 0x00,   0x0164, 0x00,   0x0165, 0x00,   0x0166,
    0x05,   0x0167, 0x20,   0x0162, 0x04,   0x0163, 0x50,   0x030B, 0x12};
constexpr unsigned short kB2Timing[27 * 2] = {
    0x0120, 0x05,   0x0121, 0x58,   0x0122, 0x03,   0x0123, 0x00,   0x012D, 0x1A,   0x0130,
    0x14,   0x0131, 0x1A,   0x0139, 0x08,   0x013A, 0x00,   0x0168, 0x01,   0x0190, 0x11,
    0x0146, 0x00,   0x0147, 0xED,   0x014A, 0x00,   0x015E, 0x07,   0x015F, 0xB4,   0x0160,
    0x00,   0x0161, 0x00,   0x0164, 0x00,   0x0165, 0x00,   0x0166, 0x05,   0x0167, 0x20,
    0x0162, 0x04,   0x0163, 0x50,   0x030B, 0x12,   0x030D, 0x0C,   0x030E, 0x0C};
constexpr unsigned short kBaTiming[28 * 2] = {
    0x0120, 0x05, 0x0121, 0x58, 0x0122, 0x03, 0x0123, 0x00, 0x012D, 0x1A, 0x0130, 0x14,
    0x0131, 0x1A, 0x0139, 0x00, 0x013A, 0x00, 0x0168, 0x01, 0x0190, 0x11, 0x0146, 0x00,
    0x0147, 0xED, 0x014A, 0x00, 0x015E, 0x07, 0x015F, 0xB4, 0x0160, 0x00, 0x0161, 0x00,
    0x0164, 0x00, 0x0165, 0x00, 0x0166, 0x05, 0x0167, 0x20, 0x0162, 0x04, 0x0163, 0x50,
    0x0304, 0x85, 0x0305, 0x00, 0x0306, 0x00, 0x030B, 0x12};

constexpr unsigned short kA0Clock[7 * 2] = {0x0301, 0x0C,   0x0302, 0x00,   0x0303, 0x02,   0x0308,
                                            0x6C,   0x0309, 0x01,   0x030A, 0x04,   0x0100, 0x01};
constexpr unsigned short kA4Clock[7 * 2] = {0x0303, 0x02,   0x0308, 0x6C,   0x0309, 0x01,   0x030A,
                                            0x04,   0x0301, 0x0C,   0x0302, 0x00,   0x0100, 0x01};
constexpr unsigned short kA0Step3[2 * 2] = {0x1E0C, 0x00, 0x1E0D, 0x07};
constexpr unsigned short kA0Step7[8 * 2] = {0x030B, 0x02, 0x030C, 0x1D, 0x30F4, 0x00, 0x30F5, 0x5A,
                                            0x0120, 0x05, 0x0121, 0x58, 0x0122, 0x03, 0x0124, 0x00};
constexpr unsigned short kA0Step9[27 * 2] = {
    0x0140, 0x0A,   0x0141, 0x02,   0x0142, 0x11,   0x0143, 0x1B,   0x0160, 0x00,   0x0161,
    0x00,   0x0164, 0x00,   0x0165, 0x00,   0x0166, 0x05,   0x0167, 0x20,   0x0162, 0x04,
    0x0163, 0x50,   0x0168, 0x01,   0x0169, 0x01,   0x016A, 0x00,   0x016B, 0x00,   0x0304,
    0x85,   0x0305, 0x00,   0x0306, 0x00,   0x0307, 0x01,   0x015E, 0x07,   0x015F, 0xB4,
    0x0146, 0x00,   0x0147, 0xED,   0x014A, 0x00,   0x0810, 0x02,   0x0811, 0x00};
constexpr unsigned short kA4Tuning[5 * 2] = {0x35E8, 0x00,   0x3514, 0x1C,   0x3590,
                                             0x03,   0x3594, 0x03,   0x351C, 0x24};
constexpr unsigned short kA4Settings[37 * 2] = {
    0x030B, 0x06,   0x30F4, 0x00,   0x30F5, 0x32,   0x030C, 0x1D,   0x0120, 0x05,   0x0121,
    0x58,   0x0122, 0x03,   0x012D, 0x1A,   0x012E, 0x14,   0x012F, 0x1A,   0x0160, 0x00,
    0x0161, 0x00,   0x0164, 0x00,   0x0165, 0x00,   0x0166, 0x05,   0x0167, 0x20,   0x0162,
    0x04,   0x0163, 0x50,   0x0168, 0x01,   0x0169, 0x01,   0x016A, 0x00,   0x016B, 0x00,
    0x0200, 0x60,   0x0201, 0x00,   0x0202, 0xC0,   0x0203, 0x00,   0x0810, 0x02,   0x0811,
    0x00,   0x0304, 0x85,   0x0305, 0x00,   0x0306, 0x00,   0x0307, 0x01,   0x015E, 0x07,
    0x015F, 0xB4,   0x0146, 0x00,   0x0147, 0xED,   0x014A, 0x00};

}  // namespace

// A revisions.

CImageSensorVD56G0A0::CImageSensorVD56G0A0(const char* name, CObject* parent, CSMBusController* bus,
                                           const sSensorModuleDeviceData* module)
    : CImageSensorVD56G0(name, parent, bus, module) {
  chipStatus = 0xA000;
  CLogger::Print("VD56G0 chip status: %04x\n", chipStatus);
}

uint32_t CImageSensorVD56G0A0::InitSettingsSet(unsigned int settings) {
  SensorConfigUpdate(kA0Clock, 7);
  WaitMs(20);
  SensorConfigUpdate(patches::kA0PatchA.pairs, patches::kA0PatchA.count);
  WaitMs(20);
  SensorConfigUpdate(kA0Step3, 2);
  WaitMs(20);
  SensorConfigUpdate(patches::kA0PatchC.pairs, patches::kA0PatchC.count);
  SensorConfigUpdate(patches::kA0PatchB.pairs, patches::kA0PatchB.count);
  WaitMs(20);
  SensorConfigUpdate(patches::kA0Tuning.pairs, patches::kA0Tuning.count);
  WaitMs(8);
  UpdateClockConfig();
  SensorConfigUpdate(kA0Step7, 8);
  if (settings != 2) (void)port.Write(0x0131, 0x0A);
  SensorConfigUpdate(kA0Step9, 27);
  ApplyMiscSettings(settings);
  return 0;
}

uint32_t CImageSensorVD56G0A4::InitSettingsSet(unsigned int settings) {
  SensorConfigUpdate(kA4Clock, 7);
  WaitMs(20);
  SensorConfigUpdate(patches::kA4Patch.pairs, patches::kA4Patch.count);
  WaitMs(20);
  SensorConfigUpdate(kA4Tuning, 5);
  WaitMs(20);
  SensorConfigUpdate(kA4Settings, 37);
  WaitMs(20);
  ApplyMiscSettings(settings);
  return 0;
}

uint32_t CImageSensorVD56G0A0::AnalogGainUpdate(uBTColorEntry16 gain) {
  unsigned short g = gain.channel[0];
  const uint32_t code = SensorAnalogGainQuery(g);
  (void)port.Queue(0x3514, code < 24 ? 0x3C : 0x1C);
  (void)port.Queue(reg::kAnalogGain, code);
  return port.Trigger(true, kI2CUpdateAnalogGain);
}

void CImageSensorVD56G0A0::TestPatternSet(unsigned int, bool enable) {
  if (enable) {
    (void)port.Queue(reg::kTestPattern, 1);
  } else if (streaming != 0) {
    (void)port.Queue(reg::kTestPattern, 0);
  }
  (void)port.Trigger(false, kI2CUpdateNoCheck);
}

float CImageSensorVD56G0A0::SensorTemperatureReadGet() {
  if (streaming == 0) (void)port.Write(reg::kTemperatureRequest, 2);
  uint8_t bytes[2] = {};
  if (port.Read(reg::kTemperature, bytes, 2) == 0) {
    floatTemperature = static_cast<float>(bytes[0] << 8 | bytes[1]) * 0.5F;
  }
  return floatTemperature;
}

uint32_t CImageSensorVD56G0A0::MinEITGet(unsigned int config) {
  const sCImageSensorConfig* mode = ConfigGet(config);
  return mode != nullptr ? static_cast<uint32_t>(uint64_t{mode->pixelClock} * 3 / 10000) : 0;
}

// B revisions.

CImageSensorVD56G0B0::CImageSensorVD56G0B0(const char* name, CObject* parent, CSMBusController* bus,
                                           const sSensorModuleDeviceData* module,
                                           uint16_t revision_)
    : CImageSensorVD56G0(name, parent, bus, module) {
  revision = revision_;
  bootLock = CResourcePool::instance != nullptr ? CResourcePool::instance->Acquire() : 0;
  if (bootLock != 0) KS_defres(static_cast<RESOURCE>(bootLock), 1);
  bootAttempts = 0;
  sections.Set(secure_boot::kClock, patches::kClock, 6);
  if (!WaitForState(reg::kSystemStatus, 1, 1, 20, nullptr)) {
    VRN_ERROR("sensor not up!\n");
    return;
  }
  sendSensorConfig(6, patches::kClock);
}

CImageSensorVD56G0B2::CImageSensorVD56G0B2(const char* name, CObject* parent, CSMBusController* bus,
                                           const sSensorModuleDeviceData* module,
                                           uint16_t revision_)
    : CImageSensorVD56G0B0(name, parent, bus, module, revision_) {
  pdpPreset = std::make_unique<uint8_t[]>(kPresetBytes);
}

CImageSensorVD56G0BA::CImageSensorVD56G0BA(const char* name, CObject* parent, CSMBusController* bus,
                                           const sSensorModuleDeviceData* module,
                                           uint16_t revision_)
    : CImageSensorVD56G0B0(name, parent, bus, module, revision_) {
  CLogger::Print("Quasko %04x\n", revision_);
  pdpPreset = std::make_unique<uint8_t[]>(kPresetBytes);
}

void CImageSensorVD56G0B0::TimingPairsSend() {
  const unsigned short step1[] = {0x3DAF, 0x02, 0x3DB0, 0x22};
  SensorConfigUpdate(step1, 2);
  SensorConfigUpdate(kB0Timing, 21);
}
void CImageSensorVD56G0B2::TimingPairsSend() { SensorConfigUpdate(kB2Timing, 27); }
void CImageSensorVD56G0BA::TimingPairsSend() { SensorConfigUpdate(kBaTiming, 28); }

uint32_t CImageSensorVD56G0B0::InitSettingsSet(unsigned int settings) {
  TimingPairsSend();
  UpdateClockConfig();
  if (settings != 2) (void)port.Write(0x0131, 0x0A);
  InitFinish(settings);
  return 0;
}

void CImageSensorVD56G0B2::InitFinish(unsigned int) {
  (void)port.Queue(reg::kMiscB, syncMode == kSyncSlave ? (miscB | 1U) : miscB);
}
void CImageSensorVD56G0BA::InitFinish(unsigned int) {
  (void)port.Queue(reg::kMiscB, syncMode == kSyncSlave ? (miscB | 1U) : miscB);
}

void CImageSensorVD56G0B0::BootSeqLoad() {
  sections.Set(secure_boot::kClock, patches::kClock, 6);
  sections.Set(secure_boot::kCertificate, patches::kB0Certificate.pairs,
               patches::kB0Certificate.count);
  sections.Set(secure_boot::kPatch, patches::kB0Patch.pairs, patches::kB0Patch.count);
}

void CImageSensorVD56G0B2::BootSeqLoad() {
  const bool a = (chipStatus >> 8 & 0x7F) == 0x0A;
  const patches::Section& certificate = a ? patches::kB2Certificate0A : patches::kB2Certificate;
  const patches::Section& patch = a ? patches::kB2Patch0A : patches::kB2Patch;
  sections.Set(secure_boot::kClock, patches::kClock, 6);
  sections.Set(secure_boot::kCertificate, certificate.pairs, certificate.count);
  sections.Set(secure_boot::kPatch, patch.pairs, patch.count);
  sections.Set(secure_boot::kVtPatch, patches::kVtPatch, 1);
}

void CImageSensorVD56G0BA::BootSeqLoad() {
  if (sections[secure_boot::kCertificate].count != 0) return;
  uint8_t version = 0;
  if (port.Read(reg::kVersion, &version, 1) != 0) {
    VRN_ERROR("%s BootSeqLoad fail!\n", NameGet());
    version = 0;
  }
  const patches::Section& certificate =
      version == 0x0A ? patches::kBaCertificate0A : patches::kBaCertificate;
  sections.Set(secure_boot::kClock, patches::kClock, 6);
  sections.Set(secure_boot::kCertificate, certificate.pairs, certificate.count);
  sections.Set(secure_boot::kPatch, patches::kBaPatch.pairs, patches::kBaPatch.count);
  sections.Set(secure_boot::kVtPatch, patches::kVtPatch, 1);
}
