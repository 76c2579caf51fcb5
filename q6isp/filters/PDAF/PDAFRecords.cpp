// The operations that belong to the shared records themselves: the focus-now print and the
// mini-map's set and clear.
#include "q6isp/filters/PDAF/PDAFRecords.h"

#include <algorithm>
#include <cstring>

#include "vrn/core/CLogger.h"

namespace PDAF {

namespace {

// Prints a focus-now command line by line through the logger, and fills or empties a mini-map in
// place. The printer tests the focusing mode before it reads that mode's settings, because both
// sets of settings lie in one union. Filling writes the header first, then trims height and
// rectangle to what the data area holds, and copies last, so the header describes the rows that
// were kept.
void PrintMethod(size_t index, int32_t method) {
  static constexpr const char* kLines[] = {
      "      [%zu] = NONE\n",
      "      [%zu] = PDAF\n",
      "      [%zu] = CBAF_ONESHOT\n",
      "      [%zu] = CBAF_PEAKTRACKING\n",
  };
  // The value indexes the table, so one outside 0 to 3 prints nothing.
  if (method >= 0 && method < 4) CLogger::Print(kLines[method], index);
}

}  // namespace

void PDAFCommandFocusNow::print() const {
  CLogger::Print("PDAFCommandFocusNow:\n");
  CLogger::Print("  commandTag = %d\n", static_cast<int>(commandTag));
  CLogger::Print("  focusingBehavior =\n");
  if (focusingMode == CONTINUOUS) CLogger::Print("    focusingMode            = CONTINUOUS\n");
  if (focusingMode == LOCK_WHEN_DONE) {
    CLogger::Print("    focusingMode            = LOCK_WHEN_DONE\n");
  }
  CLogger::Print("    focusMethods =\n");
  for (size_t i = 0; i < 2; ++i) PrintMethod(i, focusMethods[i]);
  CLogger::Print("    lensMotionSpeedHint     = %u\n", unsigned{lensMotionSpeedHint});
  if (focusingMode == CONTINUOUS) {
    CLogger::Print("    continuousMode =\n");
    CLogger::Print("      minOnTargetDurationToBeStable = %u\n",
                   continuousMode.minOnTargetDurationToBeStable);
  } else if (focusingMode == LOCK_WHEN_DONE) {
    CLogger::Print("    lockWhenDoneMode =\n");
    CLogger::Print("      timeLimit                     = %u\n", lockWhenDoneMode.timeLimit);
    CLogger::Print("      minScanCoverage               = %u\n", lockWhenDoneMode.minScanCoverage);
    CLogger::Print("      minOnTargetDurationToBeStable = %u\n",
                   lockWhenDoneMode.minOnTargetDurationToBeStable);
  }
}

void MiniMap::set(uint64_t camera, uint64_t frame, Vector2 mapSize, uint64_t mapStride,
                  const Rect& mapRect, uint8_t mapMinimum, uint8_t mapMaximum,
                  const uint8_t* mapData) {
  sourceCamera = camera;
  sourceFrame = frame;
  size = mapSize;
  stride = mapStride;
  rect = mapRect;
  minimum = mapMinimum;
  maximum = mapMaximum;
  const uint64_t rows = static_cast<uint64_t>(std::max(size.y, 0));
  // A product above 6144 means that rows and stride are both nonzero, so the divisions below are
  // defined. For 100 rows of stride 128, 48 rows are kept and a rect.h of 1000 becomes (48000 +
  // 50) / 100 = 480.
  if (rows * stride > kDataBytes) {
    const auto kept = static_cast<int32_t>(kDataBytes / stride);
    // Nearest of rect.h × kept / rows, for the non-negative sizes of a map.
    const int64_t scaled =
        (int64_t{rect.h} * kept + static_cast<int64_t>(rows / 2)) / static_cast<int64_t>(rows);
    rect.h = static_cast<int32_t>(scaled);
    size.y = kept;
  }
  size_t bytes = static_cast<size_t>(static_cast<uint64_t>(std::max(size.y, 0)) * stride);
  // Without data the header still stands, over a zeroed data area.
  if (mapData == nullptr) bytes = 0;
  if (bytes != 0) std::memcpy(data, mapData, bytes);
  // Clears the bytes behind the copied rows, which would otherwise keep parts of an earlier,
  // larger map.
  std::memset(data + bytes, 0, kDataBytes - bytes);
}

void MiniMap::clear(bool clearData) {
  sourceCamera = 0;
  sourceFrame = 0;
  size = {};
  stride = 0;
  rect = {};
  minimum = 0;
  maximum = 0;
  // Without clearData the old bytes stay, under a size and stride of zero.
  if (clearData) std::memset(data, 0, kDataBytes);
}

}  // namespace PDAF
