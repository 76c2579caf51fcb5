// The focus hint's state as the host sees it: copied each frame into the focus debug section and,
// while the blur metric is enabled, into the blur-metric debug section.
#pragma once

#include <cstdint>

struct sCAFCameraFocusState;
namespace q6isp::wire {
struct sCIspMetaDataSharedAF;
struct sCIspMetaDataSharedCBAFDebug;
struct sCIspMetaDataSharedBlurAFDebug;
}  // namespace q6isp::wire

namespace af {

/// Nothing is written without the focus section; each debug section only when given, the
/// blur-metric one only with `blurMEnable`.
void UpdateFocusHintHostMetaData(const q6isp::wire::sCIspMetaDataSharedAF* afSection,
                                 q6isp::wire::sCIspMetaDataSharedCBAFDebug* cbafDebug,
                                 q6isp::wire::sCIspMetaDataSharedBlurAFDebug* blurDebug,
                                 const sCAFCameraFocusState& r, bool blurMEnable,
                                 uint8_t blurMActive);

}  // namespace af
