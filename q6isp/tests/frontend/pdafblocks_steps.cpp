// Steps that build the focus-pixel block settings from a sensor description, as the focus code
// does, and hand them to the front end's block drivers: the AFE processing unit 1 in bank 0.
#include <cstdint>

#include "q6isp/drivers/FE/Q8/CAFEProcDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CPDPDrvQ8.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/frontend/frontend_ops.h"

namespace {

using frontend_test::PdafBlocksOp;

CAFEProcDrvQ8& Unit() {
  static CAFEProcDrvQ8* unit = nullptr;
  if (unit == nullptr) unit = new CAFEProcDrvQ8("AFEProc1", CRoot::Instance(), 1, 0);
  return *unit;
}

/// A module whose gain maps are flat: 1000 for H0, 2000 for H1, 3000 for V0, 4000 for V1.
const PDAF::SensorUnit& FlatUnit() {
  static PDAF::SensorUnit* unit = nullptr;
  if (unit == nullptr) {
    unit = new PDAF::SensorUnit{};
    for (int p = 0; p < PDAF::kPhaseCount; ++p) {
      for (auto& row : unit->gain[p]) {
        for (int16_t& v : row) v = static_cast<int16_t>(1000 * (p + 1));
      }
    }
  }
  return *unit;
}

/// The IMX343's full readout window, unbinned.
PDAF::Sensor FullWindow() {
  return {PDAF::SensorDescr::Get(PDAF::KA_IMX343_1x1HVC), &FlatUnit(), 0, 0, 4224, 3024, 1, 1, 1};
}

uint64_t PdafBlocksStep(uint64_t op, uint64_t bypassFlag, uint64_t) {
  static PDAF::ISP::AFEProc* setting = nullptr;
  if (setting == nullptr) setting = new PDAF::ISP::AFEProc{};
  switch (static_cast<PdafBlocksOp>(op)) {
    case PdafBlocksOp::kOffline: {
      PDAF::ISP::AFEProc::Input in{.valueA = 4224,
                                   .valueB = 3024,
                                   .width = 4224,
                                   .height = 3024,
                                   .binX = 1,
                                   .binY = 1,
                                   .gain = 4,
                                   .noiseFloorA = 2 << 16,
                                   .noiseFloorB = 1 << 16,
                                   .noiseScale = 1 << 16,
                                   .gainFactor1 = 256,
                                   .gainFactor2 = 256,
                                   .gainFactor3 = 256,
                                   .blackLevel = 64 * 16,
                                   .digitalGain = 4096};
      in.fpx = {.enable = 1, .rebuildTables = 1};
      in.fpc.enable = 1;
      in.afe.enable = 1;
      in.afe.areaList = 1;
      // The AFE processing filter's fixed switches: the phase-detect block working, with the
      // distance and OIS corrections.
      in.pdp = {.bypass = 1, .forceBinned = 0, .distanceCorrection = 1, .oisCorrection = 1};
      setting->Gen(FullWindow(), in);
      bool dma = false;
      Unit().Setup(*setting, nullptr, dma, true);
      return setting->afe.dataSize;
    }
    case PdafBlocksOp::kPhaseDetect: {
      PDAF::ISP::PDP::Input in{.width = 4224, .height = 3024, .binX = 1, .binY = 1};
      in.blackLevel = 64;
      in.bypass = static_cast<uint8_t>(bypassFlag);  // The statistics filter passes 1.
      Unit().PDPDrvGet()->PDPSet(FullWindow(), in);
      return 0;
    }
  }
  return ~0ull;
}

constexpr DrvStep kRows[] = {
    {"pdafblocks", &PdafBlocksStep},
};

}  // namespace

DRV_STEPS(pdafblocks, kRows);
