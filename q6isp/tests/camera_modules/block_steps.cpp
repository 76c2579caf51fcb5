// Steps over a block-structured calibration image: read it from a module memory on a bus, probe
// the parser for a sensor, and ask the parser's getters, as the sensor drivers will.
#include <cstdint>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/tests/camera_modules/block_queries.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

constexpr size_t kImageBytes = CNVMParserDualCamera::kImageSizeLarge;
constexpr size_t kChunk = 64;
constexpr size_t kShadingBytes = 660;

/// The image as a sensor driver keeps it, and the parser over it.
uint8_t gImage[kImageBytes];
CNVMParserDualCamera* gParser = nullptr;
uint8_t gShading[kShadingBytes];

/// a: bus, b: device, c: bytes. Reads the memory from address 0 into the image: 0, or the first
/// failed transfer's result.
uint64_t LoadStep(uint64_t bus, uint64_t device, uint64_t length) {
  CSMBusController* master =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  if (length > kImageBytes) return 1;
  for (size_t at = 0; at < length; at += kChunk) {
    const unsigned char address[2] = {static_cast<unsigned char>(at >> 8),
                                      static_cast<unsigned char>(at)};
    const size_t count = length - at < kChunk ? length - at : kChunk;
    const uint32_t result = master->Read(static_cast<unsigned short>(device), address, 2,
                                         gImage + at, count, CSMBusController::kDefaultTimeout);
    if (result != 0) return result;
  }
  return 0;
}

/// a: sensor id. 1 when the image gets a parser for that sensor.
uint64_t ProbeStep(uint64_t sensor, uint64_t, uint64_t) {
  delete gParser;
  gParser = CNVMParserDualCamera::IsSupported("IMX505SensorNVMV2", CRoot::Instance(), gImage,
                                              static_cast<unsigned>(sensor));
  return gParser != nullptr ? 1 : 0;
}

using namespace block_test;

uint64_t GetStep(uint64_t query, uint64_t index, uint64_t) {
  if (gParser == nullptr) return ~uint64_t{0};
  CNVMParserDualCamera& p = *gParser;
  uint16_t out[4] = {};
  switch (query) {
    case kProject:
      return p.GetBuildInfoCameraProject();
    case kProjectVersion:
      return p.GetBuildInfoProjectVersion();
    case kPlant:
      return p.GetBuildInfoIntegratorPlantCode();
    case kBuild:
      return p.GetBuildInfoCameraBuild();
    case kConfig:
      return p.GetBuildInfoConfigNumber();
    case kColour: {
      const uint64_t result = p.GetABSColorCal(&out[0], &out[1], &out[2], &out[3]);
      return result << 63 | uint64_t{out[0]} << 48 | uint64_t{out[1]} << 32 |
             uint64_t{out[2]} << 16 | out[3];
    }
    case kLimits: {
      const uint64_t result = p.GetAFLimits(&out[0], &out[1]);
      return result << 32 | uint64_t{out[0]} << 16 | out[1];
    }
    case kPeaks: {
      const uint64_t result = p.GetAFPeakLimits(&out[0], &out[1], &out[2]);
      return result << 48 | uint64_t{out[0]} << 32 | uint64_t{out[1]} << 16 | out[2];
    }
    case kShading:
      std::memset(gShading, 0, sizeof gShading);
      return p.GetLSC(gShading, sizeof gShading);
    case kDistortion: {
      auto* record = new q6isp::sDistortionCalData;
      const uint64_t result = p.GetDistortionCalData(record);
      delete record;
      return result;
    }
    case kExtrinsic: {
      auto* record = new q6isp::sExtBaseCalData;
      const uint64_t result = p.GetExtBaseCalData(record);
      delete record;
      return result;
    }
    case kShadingByte:
      return index < kShadingBytes ? gShading[index] : ~uint64_t{0};
    case kStabiliser: {
      auto* record = new q6isp::sOisCalData{};
      (void)p.GetOISCalData(record);
      const uint64_t answer = uint64_t{record->flags} << 32 |
                              static_cast<uint32_t>(record->endStopLimitAlt[index % 4].get());
      delete record;
      return answer;
    }
    default:
      return ~uint64_t{0};
  }
}

constexpr DrvStep kSteps[] = {
    {"blkload", LoadStep},
    {"blkprobe", ProbeStep},
    {"blkget", GetStep},
};

}  // namespace

DRV_STEPS(block, kSteps);
