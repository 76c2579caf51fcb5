// The constant frames of the built-in depth sequences and the compliance mode's template. Their
// timing fields (version, mode, TP, TE, modulation, REP, INT) are fixed; the register content
// beyond them (spot positions, spot words, bank words) is synthetic board data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/wire/tof_frames.h"

namespace q6isp::tof {

enum class eBuiltinTable : uint8_t {
  kRasterA,          ///< 201, 301.
  kRasterB,          ///< 202, 302.
  kSweep,            ///< 203, 303.
  kFourBank,         ///< 204.
  kMultiFrequency0,  ///< 101, 102: one a bank.
  kMultiFrequency1,
  kMultiFrequency2,
  kMultiFrequency3,
};

const sCIspTofFrameConfig& BuiltinFrame(eBuiltinTable table);

/// The compliance block as every compliance command reloads it; its timer list is unlinked.
const sTofComplianceBlock& ComplianceTemplate();

}  // namespace q6isp::tof
