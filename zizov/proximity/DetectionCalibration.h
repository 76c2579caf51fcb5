// The figures that presence detection takes from the module's calibration: the block that the host
// writes (report 0xC0), its checks, and the block derived from it (report 0xC1).
#pragma once

#include <span>

#include "zizov/proximity/PileupTable.h"
#include "zizov/wire/proximity_reports.h"
#include "zizov/wire/status.h"

namespace proximity {

using spu::proximity::CalibrationBlock;
using spu::proximity::DerivedCalibration;

enum class BlockCheck { kAccepted, kBadHeader, kBadSum };

/// Marker, kind range and byte sum.
BlockCheck CheckCalibrationBlock(std::span<const std::byte, sizeof(CalibrationBlock)> bytes);

/// What applies before any calibration block.
DerivedCalibration DefaultDerivedCalibration();

/// `effective_spads` is the weighted SPAD count of the block's group mask.
DerivedCalibration DeriveCalibration(const CalibrationBlock& block, float effective_spads);

PileupFit PileupFitOf(const DerivedCalibration& derived);

}  // namespace proximity
