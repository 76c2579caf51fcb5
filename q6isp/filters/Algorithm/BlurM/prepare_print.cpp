// What the preparation prints of each measured object when the debug mask asks for it: its region,
// threshold, tile starts and tiles.
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/BlurM/prepare_steps.h"
#include "vrn/core/CLogger.h"

namespace q6isp::BlurM {
namespace {

// `countLine` is itself the format and must hold one integer conversion, while `title` is printed
// as plain text. The calls to get() matter because a variadic function does not convert the
// wrapped values by itself.
void PrintStarts(const char* countLine, const char* title, int32_t count,
                 const base::Le<double>* starts) {
  CLogger::Print(countLine, count);
  CLogger::Print("%s", title);
  for (int32_t i = 0; i < count; ++i) CLogger::Print("BlurM: %.2f\n", starts[i].get());
  CLogger::Print("BlurM: \n ");
  CLogger::Print("BlurM: ];\n");
}

}  // namespace

// The caller checks the debug mask. PrepareLevel calls this last, once layout and threshold are
// final, and does so on each level, not just the one in use. The bracket holds start, end, size
// and nominal tile, each as x then y; the grid after the name is columns by rows.
void PrintObject(const Context& context, const LevelParams& record, size_t level, uint32_t k) {
  CLogger::Print(
      "BlurM: CH%d #%08d PyrLvl[%zu]UseLvl[%d]:%dx%d [%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f] - "
      "%s:%.2fx%.2f\n",
      context.channel.get(), context.frameNumber.get(), level, context.layout.useLevel,
      context.inputs[level].width.get(), context.inputs[level].height.get(),
      record.roiStartX[k].get(), record.roiStartY[k].get(), record.roiEndX[k].get(),
      record.roiEndY[k].get(), record.roiWidth[k].get(), record.roiHeight[k].get(),
      record.AFTile_subWinWidth[k].get(), record.AFTile_subWinHeight[k].get(), ObjectName(k),
      record.tileGridWidth[k].get(), record.tileGridHeight[k].get());
  CLogger::Print("BlurM: blurTh = %f (lux = %d)\n", static_cast<double>(record.blurTh[k].get()),
                 context.LUX.get());
  const auto& tiles = record.tiles[k];
  PrintStarts("BlurM: AFTile_TileNumX = %d\n", "BlurM: AFTile_TileStartX = [\n",
              record.AFTile_TileNumX[k], tiles.AFTile_TileStartX);
  PrintStarts("BlurM: AFTile_TileNumY = %d\n", "BlurM: AFTile_TileStartY = [\n",
              record.AFTile_TileNumY[k], tiles.AFTile_TileStartY);
  CLogger::Print("BlurM: AFTile = [\n");
  // Row by row, in the order in which MeasureObject numbers the tiles: with 5 columns, the tile in
  // row 1 and column 2 is number 7. The size shown is the power-of-two one that is measured, not
  // the nominal one in the first line.
  for (int32_t j = 0; j < record.AFTile_TileNumY[k]; ++j) {
    for (int32_t i = 0; i < record.AFTile_TileNumX[k]; ++i) {
      CLogger::Print("BlurM: [%.2f, %.2f, %.2f, %.2f];\n", tiles.AFTile_TileStartX[i].get(),
                     tiles.AFTile_TileStartY[j].get(),
                     record.AFTile_subWinWidthNearestPow2[k].get(),
                     record.AFTile_subWinHeightNearestPow2[k].get());
    }
  }
  CLogger::Print("BlurM: ];\n");
}

}  // namespace q6isp::BlurM
