// The distortion drivers' steps: the capture wrapper's records, pairs, sizes and centres through
// the multi-camera driver, and algorithm control's static tables, lookup and crop window.
#include <cstdint>
#include <cstring>

#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/distortion_lookup.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/os/heap.h"

namespace {

CDistMultiDrv& Multi() { return *CDistMultiDrv::ms_distMultiDrv; }

/// A module's record as its parser fills it: layout A, radius 5 mm, 1 µm pixels, centres on the
/// sensor's, one inverse term of order 2. Static: a record would crowd the debug agent's stack.
constinit q6isp::sDistortionCalData records[kDistCamCount]{};

/// a: camera, b: efl in µm, c: the order-2 inverse term × 1000 (signed).
uint64_t DsCalibrationStep(uint64_t camera, uint64_t eflUm, uint64_t term) {
  if (camera >= kDistCamCount) return 1;
  q6isp::sDistortionCalData& r = records[camera];
  r.version = q6isp::kDistortionGeneration1;
  r.layout.a.efl = static_cast<double>(eflUm) / 1000.0;
  r.layout.a.radius = 5.0;
  r.layout.a.pixSize_um = 1.0;
  r.layout.a.base_approx_inverse_coef_order_2 = static_cast<int64_t>(term) / 1000.0;
  // The extrinsic of the pair: aligned modules.
  static constinit q6isp::sExtBaseCalData extrinsic{};
  extrinsic.version = q6isp::kExtBaseWhole3;
  return static_cast<uint64_t>(
      Multi().SetCalibrationData(static_cast<uint32_t>(camera), &r, &extrinsic));
}

uint64_t DsPairStep(uint64_t pair, uint64_t, uint64_t) {
  Multi().AddLensPair(static_cast<uint32_t>(pair));
  return Multi().Pair(static_cast<uint32_t>(pair)) != nullptr ? 0 : 1;
}

/// a: camera, b: width, c: height.
uint64_t DsSensorStep(uint64_t camera, uint64_t width, uint64_t height) {
  return static_cast<uint64_t>(Multi().SetSensorSize(
      static_cast<uint32_t>(camera), static_cast<uint16_t>(width), static_cast<uint16_t>(height)));
}

uint64_t DsImageStep(uint64_t camera, uint64_t width, uint64_t height) {
  return static_cast<uint64_t>(Multi().SetImageSize(
      static_cast<uint32_t>(camera), static_cast<uint16_t>(width), static_cast<uint16_t>(height)));
}

/// a: camera, b and c: the stabiliser's offset in nm, as signed; the module stands on its side.
uint64_t DsCentreStep(uint64_t camera, uint64_t xNm, uint64_t yNm) {
  const sCenterCorrection shift{static_cast<float>(static_cast<int64_t>(xNm)) / 1000.0f,
                                static_cast<float>(static_cast<int64_t>(yNm)) / 1000.0f};
  const _sVector3d side{-1.0f, 0.0f, 0.0f};
  return static_cast<uint64_t>(
      Multi().CenterXYAdjust(static_cast<uint32_t>(camera), &shift, &side));
}

/// a: pair, b: lens. 1 while a new static table waits.
uint64_t DsNewTableStep(uint64_t pair, uint64_t lens, uint64_t) {
  CDistDrv* driver = Multi().Pair(static_cast<uint32_t>(pair));
  return driver != nullptr && driver->NewStaticGDCTable(static_cast<uint32_t>(lens)) ? 1 : 0;
}

uint64_t DsTableDoneStep(uint64_t pair, uint64_t lens, uint64_t) {
  CDistDrv* driver = Multi().Pair(static_cast<uint32_t>(pair));
  if (driver == nullptr) return 1;
  driver->StaticGDCTableDone(static_cast<uint32_t>(lens));
  return 0;
}

/// a: pair, b: lens, c: entry (256: the corner radius). The entry's 16 bits, or 0x10000 | the
/// driver's status.
uint64_t DsEntryStep(uint64_t pair, uint64_t lens, uint64_t entry) {
  CDistDrv* driver = Multi().Pair(static_cast<uint32_t>(pair));
  if (driver == nullptr) return 0x1FFFF;
  int16_t table[kGDCTableEntries];
  int32_t corner = 0;
  const int status = driver->GetStaticGDCMemTable(table, static_cast<uint32_t>(lens), &corner);
  if (status != 0) return 0x10000 | static_cast<uint16_t>(status);
  if (entry >= kGDCTableEntries) return static_cast<uint32_t>(corner);
  return static_cast<uint16_t>(table[entry]);
}

/// a: camera. The lookup's status << 32 | the focal length in pixels, truncated.
uint64_t DsLookupStep(uint64_t camera, uint64_t, uint64_t) {
  static constinit sDistStatic result{};
  const uint32_t status =
      GetDistortionStaticByCam(&Multi(), static_cast<eDistMultiDrvCam>(camera), &result);
  return static_cast<uint64_t>(status) << 32 | static_cast<uint32_t>(result.focalLengthPx);
}

/// a: pair, b: field (0 x, 1 y, 2 width, 3 height of the crop; 4-7 the region's), as 32 bits.
uint64_t DsCropStep(uint64_t pair, uint64_t field, uint64_t) {
  CDistDrv* driver = Multi().Pair(static_cast<uint32_t>(pair));
  if (driver == nullptr) return 0xFFFFFFFF;
  q6isp::wire::sBTRect rects[2]{};
  driver->GetCropWindow(&rects[0], &rects[1], 0, 0, nullptr, 0.0f);
  uint32_t words[8];
  std::memcpy(words, rects, sizeof words);
  return field < 8 ? words[field] : 0xFFFFFFFF;
}

/// What one pair driver that keeps its own record copies takes from the heap, bytes.
uint64_t DsHeapStep(uint64_t, uint64_t, uint64_t) {
  const size_t before = heap_space_allocated();
  auto* driver = new CDistDrv("DsHeap", nullptr, kLensPairTeleWide, true);
  const size_t taken = heap_space_allocated() - before;
  delete driver;
  return taken;
}

constexpr DrvStep kRows[] = {
    {"dscal", &DsCalibrationStep}, {"dspair", &DsPairStep},     {"dssensor", &DsSensorStep},
    {"dsimage", &DsImageStep},     {"dscentre", &DsCentreStep}, {"dsnew", &DsNewTableStep},
    {"dsdone", &DsTableDoneStep},  {"dsentry", &DsEntryStep},   {"dslookup", &DsLookupStep},
    {"dscrop", &DsCropStep},       {"dsheap", &DsHeapStep},
};

}  // namespace

DRV_STEPS(ds, kRows);
