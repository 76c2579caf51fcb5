// The measurement of a prepared frame: each valid object of the level in use, tile by tile, into
// the output block, which starts as a copy of the layout the preparation made. A tile is copied
// out of the level into the work area, with whatever lies outside the level (or outside the
// plane the input describes) as 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/filters/Algorithm/BlurM/BlurM.h"
#include "q6isp/filters/Algorithm/BlurM/blur_print.h"
#include "q6isp/filters/Algorithm/BlurM/measure_tile.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

using wire::BlurM::Input;
using wire::BlurM::kLevels;
using wire::BlurM::kMaxTilesPerObject;
using wire::BlurM::kObjects;

// Caps both sides of a tile in samples. The work arrays lie at fixed offsets in the context, so a
// larger limit needs that layout checked as well.
constexpr int kLargestTile = 256;
constexpr size_t kPrintedInputs = 4;

/// How many of the w samples of row `y` from column `x0` lie in the level and in its plane.
size_t ReadableSpan(const Input& input, int64_t x0, int64_t y, int w) {
  // Signed 64-bit values let the differences go negative and keep the row offset from overflowing.
  // With a width of 100, x0 = 90 and w = 16, 10 samples are left. If the stride is 128 and y = 2,
  // the row offset is 346, and a plane of 350 bytes cuts that to 4. The caller must rule out a
  // negative x0.
  const int64_t width = input.width;
  const int64_t height = input.height;
  if (y < 0 || y >= height) return 0;
  int64_t readable = std::min<int64_t>(x0 + w, width) - x0;
  const int64_t rowOffset = y * static_cast<int64_t>(input.stride.get()) + x0;
  readable = std::min<int64_t>(readable, static_cast<int64_t>(input.size.get()) - rowOffset);
  return static_cast<size_t>(std::max<int64_t>(readable, 0));
}

/// Copies the w x h tile at (x0, y0) of the level into the 8-bit tile buffer, then widens it.
void TakeTile(const WorkArea& work, const uint8_t* level, const Input& input, int x0, int y0, int w,
              int h) {
  // Clearing first is what makes the samples outside the level 0, since the loop writes just the
  // readable start of a row. The buffer is packed, with w as its row length.
  const auto tileBytes = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::memset(work.tile8, 0, tileBytes);
  // A null level or a negative x0 leaves the whole tile 0. A negative y0 costs just the rows above
  // the level, because ReadableSpan returns 0 for them.
  for (int r = 0; r < h && level != nullptr && x0 >= 0; ++r) {
    const int64_t y = static_cast<int64_t>(y0) + r;
    const size_t readable = ReadableSpan(input, x0, y, w);
    if (readable == 0) continue;
    std::memcpy(work.tile8 + static_cast<size_t>(r) * w, level + y * input.stride + x0, readable);
  }
}

// Runs after TakeTile and before MeasureTile. The factor 16 leaves four bits for the halvings of
// the transform and still fits 16 bits: 255 becomes 4080, and the sum bands reach at most 8160 on
// level 1 and 16320 on level 2. Sharpness divides the factor out again, so the two must change
// together.
void Widen(const WorkArea& work, size_t count) {
  for (size_t i = 0; i < count; ++i) work.tile16[i] = static_cast<int16_t>(work.tile8[i] * 16);
}

void StoreScores(sBlurMOutput& output, size_t tile, uint32_t object, const TileScores& scores) {
  output.tileScores[tile][sBlurMOutput::kSharpnessL1][object] = scores.sharpnessL1;
  output.tileScores[tile][sBlurMOutput::kSharpnessL2][object] = scores.sharpnessL2;
  output.tileScores[tile][sBlurMOutput::kBlurConf][object] = scores.blurConf;
  output.tileScores[tile][sBlurMOutput::kBlurExtent][object] = scores.blurExtent;
}

// Expects a useLevel below kLevels, which Process checks. The tiles share one work area, so a
// tile's scores must be stored before the next tile is taken.
void MeasureObject(Context& context, const uint8_t* level, uint32_t k) {
  const WorkArea work(context);
  const LevelParams& record = context.layout.levelParams[context.layout.useLevel];
  const Input& input = context.inputs[context.layout.useLevel];
  const uint8_t log = context.logMask;
  // The stored sizes are floating point; they are truncated and then limited. A size of 0 gives a
  // tile without samples, whose sharpness numbers are 0.
  const int w =
      std::clamp(static_cast<int>(record.AFTile_subWinWidthNearestPow2[k]), 0, kLargestTile);
  const int h =
      std::clamp(static_cast<int>(record.AFTile_subWinHeightNearestPow2[k]), 0, kLargestTile);
  const int rows = std::clamp<int>(record.AFTile_TileNumY[k], 0, kMaxTilesPerObject);
  const int columns = std::clamp<int>(record.AFTile_TileNumX[k], 0, kMaxTilesPerObject);
  // Numbers the tiles across rows, so with 5 columns tile (j = 2, i = 1) has t = 11. It also
  // limits the total: rows and columns may each be within the limit while their product is not,
  // and the tiles beyond it are skipped.
  size_t t = 0;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns && t < kMaxTilesPerObject; ++i, ++t) {
      const int x0 = static_cast<int>(record.tiles[k].AFTile_TileStartX[i]);
      const int y0 = static_cast<int>(record.tiles[k].AFTile_TileStartY[j]);
      TakeTile(work, level, input, x0, y0, w, h);
      if (Printing(log)) {
        CLogger::Print("BlurM: PYRYU8[%dx%df][OBJ=%d][Y=%d][X=%d]=[\n", w, h, k, j, i);
        printPyrRoiU8(work.tile8, 0, 0, w, h, w);
      }
      Widen(work, static_cast<size_t>(w) * static_cast<size_t>(h));
      if (Printing(log)) {
        CLogger::Print("BlurM: ROIS16[%dx%df][OBJ=%d][Y=%d][X=%d]=[\n", w, h, k, j, i);
        print2dRoiDBL(work.tile16, 0, 0, w, h, w);
      }
      StoreScores(context.output, t, k, MeasureTile(work, w, h, record.blurTh[k], log));
    }
  }
}

void PrintInputs(const Context& context, const uint8_t* const levels[kLevels]) {
  CLogger::Print("BlurM: #%08d (%4d x %4d) inputCount = %d\n", context.frameNumber.get(),
                 context.imageWidth.get(), context.imageHeight.get(), context.inputCount.get());
  // The smallest of the three keeps the index inside `levels` even if the context claims more
  // inputs.
  const size_t shown = std::min<size_t>({context.inputCount, kPrintedInputs, kLevels});
  for (size_t i = 0; i < shown; ++i) {
    const Input& input = context.inputs[i];
    CLogger::Print("BlurM: input[%zu] = %p (level = %d) %d x %d, stride = %d, size = %d\n", i,
                   static_cast<const void*>(levels[i]), input.level, input.width.get(),
                   input.height.get(), input.stride.get(), input.size.get());
    if (levels[i] != nullptr && input.width != 0 && input.height != 0) {
      PrintLevelCorners(levels[i], static_cast<int>(input.width.get()),
                        static_cast<int>(input.height.get()), static_cast<int>(input.stride.get()));
    }
  }
}

void PrintOutput(const sBlurMOutput& output) {
  // Indexed by metric number, so the order must match the one StoreScores writes with.
  constexpr const char* kHeaders[sBlurMOutput::kMetrics] = {
      "BlurM: sharpnessL1 = [\n", "BlurM: sharpnessL2 = [\n", "BlurM: blurConf = [\n",
      "BlurM: blurExtent = [\n"};
  const auto& layout = output.layout;
  // Process does not reject a level out of range, it just measures nothing, so the index is
  // limited here before the record is read.
  const LevelParams& record = layout.levelParams[std::min<size_t>(layout.useLevel, kLevels - 1)];
  for (uint32_t k = 0; k < kObjects; ++k) {
    if (record.objectValid[k] != 1) continue;
    CLogger::Print("BlurM: Output[OBJ=%s]:\n", ObjectName(k));
    for (size_t m = 0; m < sBlurMOutput::kMetrics; ++m) {
      CLogger::Print("%s", kHeaders[m]);
      // Prints every slot, not just the tiles in the layout; unused ones show 0 because Process
      // clears the output first.
      for (size_t t = 0; t < kMaxTilesPerObject; ++t) {
        CLogger::Print("BlurM: [%2zu %010.6f];\n", t,
                       static_cast<double>(output.tileScores[t][m][k].get()));
      }
      CLogger::Print("BlurM: ];\n");
    }
  }
}

}  // namespace

// Needs a context that Prepare has filled: it stamps the version checked here and sets the result
// to -1. This function then leaves 1 for a version mismatch, with the output untouched, or 0 once
// it has run to the end.
void Process(Context* context, const uint8_t* const levels[kLevels]) {
  const uint8_t log = context->logMask;
  if (context->version != wire::BlurM::kContextVersion) {
    if (Printing(log)) {
      CLogger::Print("BlurM: incompatible context version (expected %d, got %d)\n",
                     wire::BlurM::kContextVersion, context->version.get());
    }
    context->result = 1;
    return;
  }
  if (Printing(log)) PrintInputs(*context, levels);
  const uint8_t l = context->layout.useLevel;
  // The order matters: the clearing covers the whole output block, including the layout copied in
  // next.
  std::memset(&context->output, 0, sizeof context->output);
  std::memcpy(&context->output.layout, &context->layout, sizeof context->layout);
  for (uint32_t k = 0; k < kObjects; ++k) {
    // The range check comes first because `l` indexes both the level records and `levels`. A null
    // level pointer is still measured, as tiles of zeros, and the result is 0 all the same.
    if (l < kLevels && context->layout.levelParams[l].objectValid[k] == 1) {
      MeasureObject(*context, levels[l], k);
    }
  }
  if (Printing(log)) PrintOutput(context->output);
  context->result = 0;
}

}  // namespace q6isp::BlurM
