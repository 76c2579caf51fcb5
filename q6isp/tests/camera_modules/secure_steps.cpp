// Steps over the secure-boot sensors: the IMX414 and the VD56G0 probed on a bus, its host key and
// boot sequence set as the host would through the camera command set, its boot, and its keys read
// back.
//
// Test data: a host key and boot sequences built from a seed (drv_test::SeededBytes), which the
// scenarios rebuild to judge what the chip model received.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/tests/camera_modules/secure_boot_data.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

CImageSensorIMX414* sensor = nullptr;

/// a: bus, b: camera position (its rails). 1 when an IMX414 answered and a driver was made.
uint64_t ProbeStep(uint64_t bus, uint64_t position, uint64_t) {
  delete sensor;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  CImageSensor* found = CImageSensorIMX414::IsAttached(
      controller, "IMX414", CRoot::Instance(), nullptr, static_cast<unsigned char>(position),
      static_cast<unsigned long>(position));
  sensor = static_cast<CImageSensorIMX414*>(found);
  return sensor != nullptr ? 1 : 0;
}

/// a: seed of the 64-byte key, b: the host value.
uint64_t KeySetStep(uint64_t seed, uint64_t value, uint64_t) {
  uint8_t key[secure_test::kHostKeyBytes];
  secure_test::HostKey(seed, key);
  return sensor->PublicKeySet(key, sizeof(key), value, nullptr, 0);
}

/// a: certificate records, b: patch records, c: bytes cut from the end of the upload. The
/// upload's header claims all records.
uint64_t SequenceStep(uint64_t certificate, uint64_t patch, uint64_t cut) {
  std::vector<uint8_t> upload =
      secure_test::Upload(static_cast<uint32_t>(certificate), static_cast<uint32_t>(patch));
  return sensor->SecureBootSeqSet(upload.data(), static_cast<unsigned>(upload.size() - cut));
}

uint64_t BootStep(uint64_t, uint64_t, uint64_t) { return sensor->Boot(); }

/// a: bytes asked. The count answered << 32 | the keys' digest.
uint64_t KeyGetStep(uint64_t length, uint64_t, uint64_t) {
  uint8_t keys[128] = {};
  const uint32_t count = sensor->PublicKeyGet(keys, static_cast<unsigned>(length), nullptr, 0);
  return uint64_t{count} << 32 | secure_test::Digest(keys, count);
}

/// The uploaded buffer's size in bytes.
uint64_t BufferStep(uint64_t, uint64_t, uint64_t) { return sensor->BootState().BufferBytes(); }

/// a: the driver's debug function.
uint64_t SpecialStep(uint64_t function, uint64_t, uint64_t) {
  return sensor->SpecialFn(function, 0, 0, 0);
}

uint64_t ConfigStep(uint64_t mode, uint64_t, uint64_t) { return sensor->ConfigSet(mode); }

/// a: 1 starts streaming, 0 stops it.
uint64_t StreamStep(uint64_t start, uint64_t, uint64_t) {
  return start != 0 ? sensor->StreamingStart() : sensor->StreamingStop();
}

uint64_t DeleteStep(uint64_t, uint64_t, uint64_t) {
  delete sensor;
  sensor = nullptr;
  return 0;
}

/// a: 8.8 gain. The code << 16 | the gain it achieves.
uint64_t GainStep(uint64_t gain, uint64_t, uint64_t) {
  unsigned short g = static_cast<unsigned short>(gain);
  const uint32_t code = sensor->SensorAnalogGainQuery(g);
  return uint64_t{code} << 16 | g;
}

/// a: bytes. The AUX read's result.
uint64_t AuxStep(uint64_t length, uint64_t, uint64_t) {
  uint8_t data[16] = {};
  return sensor->LPDPAuxRead(0x00202, static_cast<uint8_t>(length), data);
}

/// a: offset, b: length of an NVM read.
uint64_t NvmStep(uint64_t offset, uint64_t length, uint64_t) {
  sensor->NVMDataLoadFromSensor(static_cast<unsigned>(offset), static_cast<unsigned>(length));
  return 0;
}

/// a: index into the NVM buffer (the unique id follows the 5,120 NVM bytes).
uint64_t NvmByteStep(uint64_t index, uint64_t, uint64_t) {
  return sensor->NVMDataBufferGet()[index];
}

uint64_t InfoStep(uint64_t, uint64_t, uint64_t) { return sensor->ModuleInfoGet(); }

/// The module information's lens-shading version.
uint64_t LscVersionStep(uint64_t, uint64_t, uint64_t) {
  return sensor->ModuleRecordGet().lscVersion;
}

/// Plane 0's corners (0, 0) and (0, 13) << 8, and valid << 16.
uint64_t ShadingStep(uint64_t, uint64_t, uint64_t) {
  uint8_t grid[660] = {};
  uint8_t valid = 0;
  sensor->PerModuleLSCGet(&valid, grid, nullptr, nullptr);
  return uint64_t{valid} << 16 | uint64_t{grid[13]} << 8 | grid[0];
}

CImageSensorVD56G0* infrared = nullptr;

uint64_t VdProbeStep(uint64_t bus, uint64_t, uint64_t) {
  delete infrared;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  infrared = static_cast<CImageSensorVD56G0*>(
      CImageSensorVD56G0::IsAttached(controller, "VD56G0", CRoot::Instance(), nullptr, 0, 0));
  return infrared != nullptr ? 1 : 0;
}

/// a: seed of the 56-byte key (0: none), b: nonce, c: bytes of key-derivation input.
uint64_t VdKeySetStep(uint64_t seed, uint64_t nonce, uint64_t kdfLength) {
  uint8_t key[64];
  secure_test::HostKey(seed, key);
  uint8_t kdf[64];
  secure_test::HostKey(seed + 1, kdf);
  return infrared->PublicKeySet(seed != 0 ? key : nullptr, 56, nonce,
                                kdfLength != 0 ? kdf : nullptr, static_cast<unsigned>(kdfLength));
}

uint64_t VdSequenceStep(uint64_t certificate, uint64_t patch, uint64_t cut) {
  std::vector<uint8_t> upload =
      secure_test::Upload(static_cast<uint32_t>(certificate), static_cast<uint32_t>(patch));
  return infrared->SecureBootSeqSet(upload.data(), static_cast<unsigned>(upload.size() - cut));
}

uint64_t VdInfoStep(uint64_t, uint64_t, uint64_t) { return infrared->ModuleInfoGet(); }
uint64_t VdConfigStep(uint64_t mode, uint64_t, uint64_t) { return infrared->ConfigSet(mode); }
uint64_t VdStartStep(uint64_t, uint64_t, uint64_t) { return infrared->StreamingStart(); }
/// a: settings index. The initialisation alone, as a mode choice would send it.
uint64_t VdInitStep(uint64_t settings, uint64_t, uint64_t) {
  return infrared->InitSettingsSet(static_cast<unsigned>(settings));
}

/// Boot done, secure streaming (bit 1) and a key-derivation input kept (bit 2).
uint64_t VdStateStep(uint64_t, uint64_t, uint64_t) {
  return uint64_t{infrared->BootDone()} | uint64_t{infrared->SecureStreaming()} << 1 |
         uint64_t{infrared->KdfInputSet()} << 2;
}

/// a: key buffer bytes, b: 1 to give no status buffer.
uint64_t VdKeyGetStep(uint64_t length, uint64_t noStatus, uint64_t) {
  uint8_t key[64] = {};
  uint8_t status[8] = {};
  const uint32_t count = infrared->PublicKeyGet(key, static_cast<unsigned>(length),
                                                noStatus != 0 ? nullptr : status, 8);
  return uint64_t{count} << 32 | secure_test::Digest(key, count);
}

/// The image's time profiler, as the capture controller will make it: the boot's trace events
/// are profiled while it records.
CTimeProfiler* profiler = nullptr;

uint64_t ProfilerStartStep(uint64_t, uint64_t, uint64_t) {
  delete profiler;
  constexpr int kSamples = 16;
  profiler = new ISPCTimeProfiler("TimeProfiler", CRoot::Instance(), kSamples);
  profiler->ProfilingBegin();
  return 0;
}

/// Ends the recording and prints its samples to the log.
uint64_t ProfilerShowStep(uint64_t, uint64_t, uint64_t) {
  profiler->ProfilingEnd();
  (void)profiler->Show();
  delete profiler;
  profiler = nullptr;
  return 0;
}

uint64_t VdStopStep(uint64_t, uint64_t, uint64_t) { return infrared->StreamingStop(); }

/// a: frame length, b: exposure in pixel clocks.
uint64_t VdExposureStep(uint64_t frameLength, uint64_t exposure, uint64_t) {
  return infrared->ExposureWithTotalVUpdate(static_cast<unsigned>(frameLength),
                                            static_cast<unsigned>(exposure));
}

/// a: pattern, b: 1 to enable.
uint64_t VdPatternStep(uint64_t pattern, uint64_t enable, uint64_t) {
  infrared->TestPatternSet(static_cast<unsigned>(pattern), enable != 0);
  return 0;
}

/// The temperature in hundredths of a degree, as a signed value.
uint64_t VdTemperatureStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(
      static_cast<int64_t>(std::lround(infrared->SensorTemperatureReadGet() * 100.0F)));
}

/// Loads the whole NVM; answers byte a of the driver's copy.
uint64_t VdNvmStep(uint64_t at, uint64_t, uint64_t) {
  infrared->NVMDataLoadFromSensor(0, infrared->NVMDataSizeGet());
  return infrared->NVMDataBufferGet()[at % infrared->NVMDataSizeGet()];
}

/// a: 8.8 gain. The analogue gain code the driver chooses.
uint64_t VdGainStep(uint64_t gain, uint64_t, uint64_t) {
  unsigned short g = static_cast<unsigned short>(gain);
  return infrared->SensorAnalogGainQuery(g);
}

/// Channel 0's corners (0, 0), (0, 8), (8, 0), (8, 8) of a 9 x 9 grid, a byte each from the low
/// end, and valid << 32.
uint64_t VdShadingStep(uint64_t, uint64_t, uint64_t) {
  uint8_t grid[4 * 99] = {};
  uint8_t valid = 0;
  infrared->PerModuleLSCGet(&valid, grid, nullptr, nullptr);
  return uint64_t{valid} << 32 | uint64_t{grid[80]} << 24 | uint64_t{grid[72]} << 16 |
         uint64_t{grid[8]} << 8 | grid[0];
}

/// a: word. That word of the phase-detection preset; ~0 without a preset.
uint64_t VdPresetStep(uint64_t word, uint64_t, uint64_t) {
  const auto* preset = reinterpret_cast<const uint32_t*>(infrared->PDPPresetGet(0));
  if (preset == nullptr) return ~uint64_t{0};
  return preset[word % (sizeof(PDAF::ISP::PDP) / sizeof(uint32_t))];
}

uint64_t VdDeleteStep(uint64_t, uint64_t, uint64_t) {
  delete infrared;
  infrared = nullptr;
  return 0;
}

constexpr DrvStep kSteps[] = {
    {"vdprobe", VdProbeStep},       {"vdkey", VdKeySetStep},   {"vdseq", VdSequenceStep},
    {"vdinfo", VdInfoStep},         {"vdcfg", VdConfigStep},   {"vdstart", VdStartStep},
    {"vdstate", VdStateStep},       {"vdkget", VdKeyGetStep},  {"vddel", VdDeleteStep},
    {"vdstop", VdStopStep},         {"vdexp", VdExposureStep}, {"vdpat", VdPatternStep},
    {"vdtemp", VdTemperatureStep},  {"vdnvm", VdNvmStep},      {"profon", ProfilerStartStep},
    {"profshow", ProfilerShowStep}, {"s414prob", ProbeStep},   {"s414key", KeySetStep},
    {"s414seq", SequenceStep},      {"s414boot", BootStep},    {"s414kget", KeyGetStep},
    {"s414buf", BufferStep},        {"s414del", DeleteStep},   {"s414gain", GainStep},
    {"s414aux", AuxStep},           {"s414nvm", NvmStep},      {"s414nvmb", NvmByteStep},
    {"s414info", InfoStep},         {"s414lsc", ShadingStep},  {"s414lscv", LscVersionStep},
    {"s414fn", SpecialStep},        {"vdgain", VdGainStep},    {"vdlsc", VdShadingStep},
    {"vdpdp", VdPresetStep},        {"s414cfg", ConfigStep},   {"s414strm", StreamStep},
    {"vdinit", VdInitStep},
};

}  // namespace

DRV_STEPS(secure, kSteps);
