// Steps over the secure-boot sensors: the IMX414 probed on a bus, its host key and boot sequence
// set as the host would through the camera command set, its boot, and its keys read back.
//
// Test data: a host key and boot sequences built from a seed (drv_test::SeededBytes), which the
// scenarios rebuild to judge what the chip model received.
#include <cstdint>
#include <cstring>
#include <vector>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "q6isp/tests/camera_modules/secure_boot_data.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

CImageSensorIMX414* sensor = nullptr;

/// a: bus. 1 when an IMX414 answered and a driver was made.
uint64_t ProbeStep(uint64_t bus, uint64_t, uint64_t) {
  delete sensor;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  CImageSensor* found =
      CImageSensorIMX414::IsAttached(controller, "IMX414", CRoot::Instance(), nullptr, 0, 0);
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

uint64_t DeleteStep(uint64_t, uint64_t, uint64_t) {
  delete sensor;
  sensor = nullptr;
  return 0;
}

constexpr DrvStep kSteps[] = {
    {"s414prob", ProbeStep}, {"s414key", KeySetStep},  {"s414seq", SequenceStep},
    {"s414boot", BootStep},  {"s414kget", KeyGetStep}, {"s414buf", BufferStep},
    {"s414del", DeleteStep},
};

}  // namespace

DRV_STEPS(secure, kSteps);
