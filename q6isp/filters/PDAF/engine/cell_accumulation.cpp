// The pass's walk over the sample rows: which accumulation routine each pattern kind takes, in
// which order its sub-readers go, and how the readers move on after each row. Kinds 0 and 2 are
// done here, over the same row walk as the routines.
#include "base/arithmetic.h"
#include "q6isp/filters/PDAF/engine/PixelEngineKernels.h"
#include "q6isp/filters/PDAF/engine/cell_rows.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace PDAF::PixelEngine::pass {

namespace {

/// What every call of a row gets.
struct RowArguments {
  int32_t n;
  uint32_t q;
  int8_t phaseShift;
  bool vector;
  CellAccumulator* cellRow;
  uint32_t* counter;
};

template <class Format>
void Row(const RowArguments& a, uint32_t toggle, const SubReader& unit0, const SubReader& unit1) {
  if (a.vector) {
    cell_rows::AccumulateVector<Format>(a.n, a.q, a.phaseShift, toggle, unit0, unit1, a.cellRow,
                                        *a.counter);
  } else {
    cell_rows::AccumulateScalar<Format>(a.n, a.q, a.phaseShift, toggle, unit0, unit1, a.cellRow,
                                        *a.counter);
  }
}

/// Kinds 1 and 3: one sub-reader's row through the single-sample routines.
void SingleRow(const RowArguments& a, Layout layout, uint32_t toggle, const SubReader& unit0,
               const SubReader& unit1) {
  const auto call = layout == Layout::kSplit
                        ? (a.vector ? accumulateCellRowVector : accumulateCellRow)
                        : (a.vector ? accumulatePackedCellRowVector : accumulatePackedCellRow);
  call(a.n, a.q, a.phaseShift, toggle, unit0, unit1, a.cellRow, *a.counter);
}

/// Kind 4 (packed): one sub-reader's row through the pair routines.
void PairRow(const RowArguments& a, const SubReader& unit0, const SubReader& unit1) {
  const auto call = a.vector ? accumulatePackedCellRowPairsVector : accumulatePackedCellRowPairs;
  call(a.n, a.q, a.phaseShift, unit0, unit1, a.cellRow, *a.counter);
}

void Advance(UnitReader readers[2], unsigned index, Layout layout) {
  AdvanceRow(readers[0], index, layout);
  AdvanceRow(readers[1], index, layout);
}

/// One iteration: one sample row (kinds 0, 2) or two (kinds 1, 3, 4).
void Iteration(uint32_t kind, Layout layout, const RowArguments& a, UnitReader r[2]) {
  const SubReader* sub0[2] = {&r[0].sub[0], &r[1].sub[0]};
  const SubReader* sub1[2] = {&r[0].sub[1], &r[1].sub[1]};
  switch (kind) {
    case 0:
      if (layout == Layout::kSplit) {
        Row<cell_rows::SplitSingle>(a, 1, *sub0[0], *sub0[1]);
      } else {
        Row<cell_rows::PackedSingle>(a, 1, *sub0[0], *sub0[1]);
      }
      Advance(r, 0, layout);
      break;
    case 1:
      SingleRow(a, layout, 1, *sub0[0], *sub0[1]);
      Advance(r, 0, layout);
      SingleRow(a, layout, 0, *sub1[0], *sub1[1]);
      Advance(r, 1, layout);
      break;
    case 2:
      if (layout == Layout::kSplit) {
        Row<cell_rows::SplitPairs>(a, 0, *sub0[0], *sub0[1]);
      } else {
        Row<cell_rows::PackedKind2>(a, 0, *sub0[0], *sub0[1]);
      }
      Advance(r, 0, layout);
      break;
    case 3:
      SingleRow(a, layout, 0, *sub1[0], *sub1[1]);
      Advance(r, 1, layout);
      SingleRow(a, layout, 1, *sub0[0], *sub0[1]);
      Advance(r, 0, layout);
      break;
    case 4:
      PairRow(a, *sub1[0], *sub1[1]);
      Advance(r, 1, layout);
      PairRow(a, *sub0[0], *sub0[1]);
      Advance(r, 0, layout);
      break;
    default:
      break;
  }
}

}  // namespace

void AccumulateCells(Context& context, UnitReader readers[2], Layout layout) {
  const Geometry& g = context.geometry;
  const uint32_t kind = g.patternKind;
  if (kind > 4 || g.unitsY <= 0) return;
  const int32_t lanes = kind == 2 ? 1 : 2;
  const int32_t rowsPerIteration = kind == 0 || kind == 2 ? 1 : 2;
  const int32_t rows = g.unitsY * lanes;
  const int32_t rowsPerCellRow = g.tileUnitsY * lanes;
  uint32_t counter = 0;
  RowArguments a{g.unitsX,
                 static_cast<uint32_t>(g.tileUnitsX),
                 context.params.phaseShift,
                 context.engineImpl == kEngineVector,
                 nullptr,
                 &counter};
  for (int32_t row = 0; row < rows; row += rowsPerIteration) {
    a.cellRow = &context.cells[base::DivideOrZero(row, rowsPerCellRow) * g.tilesX];
    Iteration(kind, layout, a, readers);
  }
}

}  // namespace PDAF::PixelEngine::pass
