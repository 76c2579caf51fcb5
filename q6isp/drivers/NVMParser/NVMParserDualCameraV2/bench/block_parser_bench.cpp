// What a module costs the block-image parser: the probe that walks the directory and creates the
// block parsers, the getters a sensor driver asks at start, and the parser's deletion. Budget:
// 1 ms a module.
#include <array>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "rig/devices/camera/calibration/block_image.h"
#include "rig/devices/camera/calibration/dual_module_images.h"
#include "vrn/os/os.h"

// Times the whole life of a parser in each iteration: CNVMParserDualCamera::IsSupported makes it
// from an image, nine getters read from it, and delete ends it. Both benchmarks run the same
// Module loop, one on the plain image and one on FullImage, so the gap between their times is the
// cost of the added blocks. os::InInterrupt is defined here to answer false.
bool os::InInterrupt() { return false; }

namespace {

namespace cal = rig::camera::calibration;

/// The 6,144-byte image with a stabiliser, a re-calibration and an extrinsic block added.
std::vector<uint8_t> FullImage() {
  cal::BlockImage image = cal::DualModuleImage505();
  cal::Block stabiliser(220);
  stabiliser.U8(0, 0x89).F16(6, 2.0f).F32(16, 90.0f).F32(40, 90.0f).F16(48, 0.5f).F16(54, 0.5f);
  stabiliser.F24(113, 1.0f).F24(119, 1.0f).F24(89, 0.5f).F24(95, 0.5f);
  // The stabiliser's 220 bytes run from 0x400 to 0x4DB and so end before the re-calibration at
  // 0x500; a longer block or a closer offset would make them overlap.
  image.Place(cal::header2::kTilvarCal, 0x400, stabiliser);
  cal::Block recal(8);
  recal.U8(0, 0x46).F16(2, 2.0f);
  image.Place(cal::header2::kTilvarReCal, 0x500, recal);
  cal::Block extrinsic(73);
  extrinsic.U8(0, 3).U8(11, 1).F24(21, 5.0f);
  image.Place(cal::header2::kExtrinsic, 0x600, extrinsic);
  return image.image();
}

void Module(benchmark::State& state, std::vector<uint8_t> image) {
  // The output buffers are set up once, before the loop, so their allocation and clearing stay out
  // of the measured time.
  std::array<uint8_t, 660> table{};
  auto* ois = new q6isp::sOisCalData{};
  auto* aps = new q6isp::sApsCalData{};
  auto* distortion = new q6isp::sDistortionCalData{};
  auto* extrinsic = new q6isp::sExtBaseCalData{};
  for (auto _ : state) {
    // The image must be one the probe accepts, as the getters use the result directly.
    CNVMParserDualCamera* parser =
        CNVMParserDualCamera::IsSupported("IMX505SensorNVMV2", nullptr, image.data(), 0x505);
    uint16_t a, b, c, d;
    benchmark::DoNotOptimize(parser->GetBuildInfoCameraProject());
    benchmark::DoNotOptimize(parser->GetABSColorCal(&a, &b, &c, &d));
    benchmark::DoNotOptimize(parser->GetAFLimits(&a, &b));
    benchmark::DoNotOptimize(parser->GetAFPeakLimits(&a, &b, &c));
    benchmark::DoNotOptimize(parser->GetLSC(table.data(), table.size()));
    benchmark::DoNotOptimize(parser->GetOISCalData(ois));
    benchmark::DoNotOptimize(parser->GetAPSCalData(aps, kLensApsCalibrationSourceAuto));
    benchmark::DoNotOptimize(parser->GetDistortionCalData(distortion));
    benchmark::DoNotOptimize(parser->GetExtBaseCalData(extrinsic));
    // Deleting inside the loop counts the teardown and keeps parsers from piling up over the
    // iterations.
    delete parser;
  }
  delete ois;
  delete aps;
  delete distortion;
  delete extrinsic;
}

void ColourAndShading(benchmark::State& state) { Module(state, cal::DualModuleImage505().image()); }
void WithStabiliserAndExtrinsic(benchmark::State& state) { Module(state, FullImage()); }

BENCHMARK(ColourAndShading)->Unit(benchmark::kMicrosecond);
BENCHMARK(WithStabiliserAndExtrinsic)->Unit(benchmark::kMicrosecond);

}  // namespace
