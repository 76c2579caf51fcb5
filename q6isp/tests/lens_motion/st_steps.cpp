// The stabiliser package's steps: a stabiliser model made apart from any driver, its controller
// selection, calibration and electrostatic-oscillation detector, for the model scenarios.
#include <cmath>
#include <cstdint>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"

namespace {

COisModelDrv* model = nullptr;
q6isp::sOisCalData calibration{};

/// A new model "OisModel0" under the graph; its handle.
uint64_t ModelNewStep(uint64_t, uint64_t, uint64_t) {
  delete model;
  model = new COisModelDrv("OisModel0", lens_motion::Graph());
  return model->HandleGet();
}

/// a: controller. The result in bits 0-7, the selection in 8-15, the inner-loop flag in 16-23.
uint64_t ModelSelectStep(uint64_t controller, uint64_t, uint64_t) {
  const int result =
      model->SelectController(static_cast<eOpticalImageStabilizatioController>(controller));
  return uint64_t(result & 0xFF) | uint64_t{model->SelectedControllerVer()} << 8 |
         uint64_t{model->QueryUseWithInnerLoop()} << 16;
}

/// a: `controller`, b: `controllerAlt` (signed); the module's plant 80 Hz, Q 8 on both axes.
/// The selection in bits 0-7, the inner-loop flag in 8-15, the X and Y inner-loop enables copied
/// from the load controllers in 16-23 and 24-31.
uint64_t ModelCalibrateStep(uint64_t controller, uint64_t alternative, uint64_t) {
  calibration = {};
  const float plant[8] = {80, 80, 8, 8, 200, 210, 20, 25};
  for (int i = 0; i < 8; ++i) calibration.plantParam[i] = plant[i];
  const int32_t stops[4] = {23040, -23040, 23040, -23040};
  for (int i = 0; i < 4; ++i) calibration.endStopLimit[i] = stops[i];
  calibration.controller = static_cast<int32_t>(controller);
  calibration.controllerAlt = static_cast<int32_t>(static_cast<int64_t>(alternative));
  model->SetCalibrationData(&calibration);
  sInnerLoopParams x{}, y{};
  model->QueryInnerLoopParam(&x, &y);
  return (uint64_t{model->SelectedControllerVer()} & 0xFF) |
         uint64_t{model->QueryUseWithInnerLoop()} << 8 | uint64_t{x.enabled} << 16 |
         uint64_t{y.enabled} << 24;
}

uint64_t ModelInfoStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(model->Info());
}

/// a: sections of 600 steps to run, b: bit 0 with the dynamic buffer, bit 1 the oscillation
/// near the inner band (6400 inside the limit) rather than over the end-stop band. After an
/// arming target, the X error oscillates at 50 Hz (±6000) while the X position swings at 20 Hz
/// (±3000) about the band. Bits 0-7: the states seen (bit n for state n); 8-15: the step
/// of the section on which state 4 was first returned, /8; 16-31: the buffer's X entries
/// (positive, negative) / 256; 32-63: the counters (detected, sections) read and cleared.
uint64_t ModelEsStep(uint64_t sections, uint64_t mode, uint64_t) {
  const bool buffered = (mode & 1) != 0;
  const double centre = (mode & 2) != 0 ? 19200 - 6400 : 19200;
  sLCDynamicEsBuffer buffer{};
  uint64_t seen = 0;
  uint64_t firstDetection = 0;
  int step = 0;
  // Restart, then arm.
  seen |= 1u << model->EsDetection(0, 0, 0, 0, 0, 0, 0, 0, buffered ? &buffer : nullptr);
  seen |= 1u << model->EsDetection(30000, 0, 0, 0, 0, 0, 0, 0, buffered ? &buffer : nullptr);
  for (uint64_t n = 0; n < sections * 600; ++n, ++step) {
    const double t = step * 0.001;
    const auto error = static_cast<int32_t>(6000 * std::sin(2 * M_PI * 50 * t));
    const auto position = static_cast<int32_t>(centre + 3000 * std::sin(2 * M_PI * 20 * t));
    const uint32_t state =
        model->EsDetection(30000, 0, 0, 0, error, 0, position, 0, buffered ? &buffer : nullptr);
    seen |= 1u << state;
    if (state == sLCOisEsDetection::kDetected && firstDetection == 0) firstDetection = n / 8 + 1;
  }
  uint32_t detected = 0, checked = 0;
  model->GetEsDetectionCounters(&detected, &checked);
  return (seen & 0xFF) | (firstDetection & 0xFF) << 8 |
         uint64_t(static_cast<uint8_t>(buffer.xPositive / 256)) << 16 |
         uint64_t(static_cast<uint8_t>(buffer.xNegative / 256)) << 24 | uint64_t{detected} << 32 |
         uint64_t{checked} << 48;
}

constexpr DrvStep kRows[] = {
    {"stmnew", &ModelNewStep},   {"stmsel", &ModelSelectStep}, {"stmcal", &ModelCalibrateStep},
    {"stminfo", &ModelInfoStep}, {"stmes", &ModelEsStep},
};

}  // namespace

DRV_STEPS(st, kRows);
