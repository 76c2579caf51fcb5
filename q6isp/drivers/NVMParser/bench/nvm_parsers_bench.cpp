// A module's calibration read whole: the seventh whole-layout parser built over an image and asked
// every record, the I65 parser built, and the four storage sections filled from four banks. The
// budget is 1 ms a module.
#include <array>

#include <benchmark/benchmark.h>

#include "q6isp/drivers/NVMParser/CNVMParserI65V1.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "rig/devices/camera/calibration/nvm/eeprom_image.h"
#include "rig/devices/camera/calibration/nvm/i65_image.h"
#include "rig/devices/camera/calibration/nvm/whole_layout_image.h"

namespace {

using rig::camera::calibration::EepromImage;
using rig::camera::calibration::WholeLayoutImage;

WholeLayoutImage SeventhFormat() {
  WholeLayoutImage image(2);
  image.PlaceBuildInfo(0x20, {.revision = 2, .project = 25, .version = 14, .build = 0x2C});
  image.PlaceColorAFCal(0x80, {.revision = 6, .aRG = 0x260, .lowerLimit = 0x90});
  std::array<uint8_t, 660> table{};
  image.PlaceColorShading(0x100, 0x87, table);
  image.Place(WholeLayoutImage::kTilvarCal, 0x400, 7);
  image.Place(WholeLayoutImage::kAPSCal, 0x500, 17);
  image.PlaceDualHeader(0x700, 4);
  image.Put8(0x800, 5);
  image.SetDualEntry(WholeLayoutImage::kDualDistortion, 0x800);
  return image;
}

void WholeLayoutModule(benchmark::State& state) {
  WholeLayoutImage image = SeventhFormat();
  std::array<uint8_t, 660> table{};
  for (auto _ : state) {
    CNVMParserV7 parser("NVM", nullptr, image.data());
    uint16_t colour[4], low, high;
    parser.GetABSColorCal(&colour[0], &colour[1], &colour[2], &colour[3]);
    parser.GetAFLimits(&low, &high);
    parser.GetAFPeakLimits(&low, &high);
    benchmark::DoNotOptimize(parser.GetLSC(table.data()));
    q6isp::sOisCalData ois{};
    parser.GetOISCalData(&ois);
    q6isp::sApsCalData aps{};
    parser.GetAPSCalData(&aps);
    q6isp::sDistortionCalData distortion{};
    parser.GetDistortionCalData(&distortion);
    benchmark::DoNotOptimize(aps);
  }
}
BENCHMARK(WholeLayoutModule);

void I65Module(benchmark::State& state) {
  rig::camera::calibration::I65Image image(true);
  for (auto _ : state) {
    CNVMParserI65V1 parser("NVM", nullptr, image.data());
    q6isp::sDistortionCalData distortion{};
    parser.GetDistortionCalData(&distortion);
    benchmark::DoNotOptimize(distortion);
  }
}
BENCHMARK(I65Module);

void StorageSections(benchmark::State& state) {
  EepromImage image;
  image.PutSerial({.revision = 2, .serial = "2G97215F3A7K0P4RU"});
  image.PutColor({.mode = 1});
  std::array<uint8_t, 471> shading{};
  image.PutShading(shading);
  image.PutDefects(2, 0x21, {}, 0);
  image.FlipBit(0, rig::camera::calibration::kShadingRecord, 100);  // One repair.
  for (auto _ : state) {
    CNVStorageSerialNumber serial("SerialNumber", nullptr, nullptr, 0, 4);
    CNVStorageLscCal lsc("LscCal", nullptr, nullptr, 0, 4);
    serial.Init(30);
    lsc.Init(477);
    serial.Write(0, image.Bank(0).data(), 30);
    lsc.Write(0, image.Bank(0).data() + 49, 477);
    benchmark::DoNotOptimize(serial.Validate() + lsc.Validate());
    benchmark::DoNotOptimize(serial.GetSerialNumString());
  }
}
BENCHMARK(StorageSections);

}  // namespace
