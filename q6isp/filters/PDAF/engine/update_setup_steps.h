// The steps of the update set-up (update_setup_steps.cpp), called by UpdateSetup in this order.
#pragma once

#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/wire/pdaf_update.h"

namespace PDAF::setup {

/// "SHIFTMAP": the measured area and tile size in shift-map samples, and the shift-map constants.
void ShiftMap(const Sensor& sensor, Update& update);
/// The phase-to-defocus conversion; returns the gain-error curve's value for the frame's levels.
float Conversion(const SensorDescr& descr, Update& update);
/// Noise deviation by signal level, from the frame's noise model and sensor gain.
void NoiseTable(Update& update);
void DefocusAtZeroShift(const SensorDescr& descr, Update& update);
/// The checks of the cell results and the blend gain.
void ResultChecks(const SensorDescr& descr, float gainErrorLevel, unsigned char poolPreference,
                  Update& update);
/// Phase shift, noise floor, object ROI, pooling window and texture limits.
void CellModel(const SensorDescr& descr, RoiType roiType, Update& update);
/// The tuning's blend model, scaled by the frame's total gain.
void BlendModel(const SensorDescr& descr, Update& update);
void FocusMapConstants(const SensorDescr& descr, Update& update);
/// The flare percentiles and thresholds by the frame's light level.
void Flare(Update& update);
void MiniMapCopy(const MiniMap& miniMap, Update& update);

}  // namespace PDAF::setup
