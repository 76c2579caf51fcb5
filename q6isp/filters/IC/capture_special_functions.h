// Selectors of the capture filter's special-function entry that the channel controller uses, with
// the values both sides agree on. The values are synthetic: any pair that both sides share serves.
#pragma once

#include <cstdint>

namespace q6isp {

/// Switches the presence scanner's proximity use off (value kProximityOffMarker) or back on (0).
inline constexpr uint64_t kProximityOffSelector = 0x50524F58;  // "PROX"
inline constexpr uint64_t kProximityOffMarker = 0x4F464621;    // "OFF!"

/// Function 0 of the capture filters' debug entry (SpecialFn) picks its action by one of four
/// selectors in its first argument; the window actions take a marker in the second. Synthetic
/// board constants, the same in the debug tool that calls them.
namespace debug_fn {
inline constexpr uint64_t kSelectorCounts = 0x20170705;        ///< S1.
inline constexpr uint64_t kSelectorMipiError = 0x20170616;     ///< S2.
inline constexpr uint64_t kSelectorWindowValue = 0x20180118;   ///< S3.
inline constexpr uint64_t kSelectorWindowSignal = 0x20171013;  ///< S4.
inline constexpr uint64_t kWindowMarker = 0x4252'5657;         ///< M: "BRVW".
}  // namespace debug_fn

}  // namespace q6isp
