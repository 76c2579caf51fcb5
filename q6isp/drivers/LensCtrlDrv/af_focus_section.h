// The focus section of a frame's metadata as the focus movement names it. A focus request from
// the focus filter has the section's layout, so one record type serves both; the section's fields
// that the focus filter named first keep their names there, and these accessors give them the
// focus movement's.
#pragma once

#include <cstdint>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace af_section {

using base::Le;
using q6isp::sAFMetaData;

/// The request bits of a request; in a frame, the OR of those taken for it.
inline Le<uint16_t>& afRequestBits(sAFMetaData& s) { return s.lensRequest; }
/// Request bits not yet settled.
inline Le<uint16_t>& afPendingBits(sAFMetaData& s) { return s.focusRequestWord; }
/// A request's sequence number; in a frame, that of the request whose move settled.
inline Le<uint16_t>& afSequence(sAFMetaData& s) { return s.requestCount; }
/// A request's target actuator position.
inline Le<uint16_t>& afTargetPosition(sAFMetaData& s) { return s.position; }
/// In a frame, the actuator position in effect.
inline Le<uint16_t>& afLensPosition(sAFMetaData& s) { return s.position; }
inline Le<uint16_t>& afPrevLensPosition(sAFMetaData& s) { return s.previousPosition; }
inline uint8_t& afLensMoving(sAFMetaData& s) { return s.lensMoving; }
inline uint8_t& afMovePending(sAFMetaData& s) { return s.moveQueued; }
inline Le<uint32_t>& afFocusMode(sAFMetaData& s) { return s.focusMode; }

inline const Le<uint16_t>& afRequestBits(const sAFMetaData& s) { return s.lensRequest; }
inline const Le<uint16_t>& afPendingBits(const sAFMetaData& s) { return s.focusRequestWord; }
inline const Le<uint16_t>& afSequence(const sAFMetaData& s) { return s.requestCount; }
inline const Le<uint16_t>& afTargetPosition(const sAFMetaData& s) { return s.position; }
inline const Le<uint16_t>& afLensPosition(const sAFMetaData& s) { return s.position; }
inline const Le<uint16_t>& afPrevLensPosition(const sAFMetaData& s) { return s.previousPosition; }
inline uint8_t afLensMoving(const sAFMetaData& s) { return s.lensMoving; }
inline uint8_t afMovePending(const sAFMetaData& s) { return s.moveQueued; }
inline const Le<uint32_t>& afFocusMode(const sAFMetaData& s) { return s.focusMode; }

/// The frame's focus section.
inline sAFMetaData& Of(q6isp::sMetaData& m) { return m.focus.result; }

/// The actuator's focus calibration after the section, filled each frame.
inline Le<float>& afSensitivity(q6isp::sMetaData& m) { return m.focus.sensitivity; }
inline Le<float> (&afDefaultPositions(q6isp::sMetaData& m))[3] { return m.focus.defaultFocus; }
inline Le<int32_t>& afLogicalPosition(q6isp::sMetaData& m) { return m.focus.logicalFocusPosition; }

}  // namespace af_section
