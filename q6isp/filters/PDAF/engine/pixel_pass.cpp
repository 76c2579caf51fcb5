// The order of the pixel pass, and the three entry points by the number of planes.
#include <cstring>

#include "q6isp/filters/PDAF/engine/PixelEngine.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace PDAF::PixelEngine {

namespace {

void ClearOutput(Context& context) {
  std::memset(&context.output, 0, sizeof(context.output));
  context.output.lensPosition = context.params.lensPosition;
}

bool IsMode(const Context& context, InputMode mode) {
  return context.inputMode == static_cast<uint32_t>(mode);
}

/// Sets the readers up for the layout of the input mode; false for a mode without readers.
bool SetupReaders(Context& context, UnitPlanes splitPlanes, UnitPlanes packedPlanes,
                  UnitReader readers[2], Layout& layout) {
  if (IsMode(context, InputMode::kFpcAfe) || IsMode(context, InputMode::kFpcAfeDual)) {
    layout = Layout::kSplit;
    setupSplitReaders(context.geometry, splitPlanes, packedPlanes, readers);
    return true;
  }
  if (IsMode(context, InputMode::kAfe) || IsMode(context, InputMode::kAfeDual)) {
    layout = Layout::kPacked;
    setupPackedReaders(context.geometry, packedPlanes, readers);
    return true;
  }
  return false;
}

}  // namespace

void runPass(UnitPlanes splitPlanes, UnitPlanes packedPlanes, Context& context) {
  if (context.geometry.patternKind > 4) return;  // The output stays empty.
  UnitReader readers[2];
  Layout layout = Layout::kPacked;
  const bool focusMap = context.params.focusMapEnable != 0;
  if (SetupReaders(context, splitPlanes, packedPlanes, readers, layout)) {
    // Pattern kind 4 gives its split readers no focus-pixel positions: the split layouts of that
    // kind are not served, and the output stays empty.
    if (layout == Layout::kSplit && context.geometry.patternKind == 4) return;
    pass::AccumulateCells(context, readers, layout);
    if (focusMap) {
      SetupReaders(context, splitPlanes, packedPlanes, readers, layout);
      pass::MeasureFocusMap(context, readers, layout);
    }
  }
  if (focusMap) pass::FocusMapTileResults(context);

  pass::FinaliseCells(context);
  pass::ReduceCells(context);
  pass::UnitResults(context);
  pass::OutputChannelSums(context);
  const float gainLimit = pass::MeasureFlare(context);
  pass::CellTileResults(context, gainLimit);
  pass::BlendFocusMap(context);
  resampleMiniMap(context);
}

void Process_x1(const uint16_t* plane, Context& context) {
  ClearOutput(context);
  if (IsMode(context, InputMode::kAfe)) {
    runPass({nullptr, nullptr}, {plane, nullptr}, context);
  } else if (IsMode(context, InputMode::kShiftMap) && context.params.shiftMapEnable != 0) {
    pass::ShiftMapPass(plane, context);
  }
}

void Process_x2(const uint16_t* first, const uint16_t* second, Context& context) {
  ClearOutput(context);
  if (IsMode(context, InputMode::kFpcAfe)) {
    runPass({first, nullptr}, {second, nullptr}, context);
  } else if (IsMode(context, InputMode::kAfeDual)) {
    runPass({nullptr, nullptr}, {first, second}, context);
  }
}

void Process_x4(const uint16_t* const planes[4], Context& context) {
  ClearOutput(context);
  if (IsMode(context, InputMode::kFpcAfeDual)) {
    runPass({planes[0], planes[2]}, {planes[1], planes[3]}, context);
  }
}

}  // namespace PDAF::PixelEngine
