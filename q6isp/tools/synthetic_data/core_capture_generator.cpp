// The core capture line's board constants that no maker's data gives.
//
// The per-mode timing table: the capture filter's 13 x 24-byte auxiliary table, six 32-bit timing
// words for each sensor configuration mode (0 unbinned, 1-9 the binning pairs and modes, 10 HDR,
// 11 non-quad, 12 any other), which the host metadata's section 0 carries at bytes 344-364. The
// words' meaning is not known: word k of mode m is (m + 1) << 16 | 100 (k + 1), and the HDR and
// non-quad rows are left 0 so that they fall back to row 0, as a missing row does.
#include <vector>

#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

constexpr uint32_t kModes = 13, kWords = 6;
constexpr uint32_t kHdrMode = 10, kNonQuadMode = 11;

void Generate(DataWriter& writer) {
  std::vector<uint32_t> timing(kModes * kWords, 0);
  for (uint32_t m = 0; m < kModes; ++m) {
    if (m == kHdrMode || m == kNonQuadMode) continue;
    for (uint32_t k = 0; k < kWords; ++k) timing[m * kWords + k] = (m + 1) << 16 | 100 * (k + 1);
  }
  writer.Uint32s("kPerModeTiming", timing,
                 "13 modes x 6 words; rows 10 and 11 fall back to row 0.");
  writer.Raw("inline constexpr uint32_t kPerModeTimingRows = 13, kPerModeTimingWords = 6;");
}

const Registration kRegistration{
    "core_capture", "The core capture line's per-mode timing table (synthetic).", &Generate};

}  // namespace
}  // namespace synthetic
