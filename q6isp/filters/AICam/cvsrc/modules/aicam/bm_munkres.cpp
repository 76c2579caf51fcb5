// `bmMunkres`: the Hungarian method over a square cost matrix, as the tracker's association uses
// it. Reduce, then repeat: mark the zeros, make the forced assignments (rows, then columns, with
// exactly one free zero), give the remaining rows a provisional zero each, cover the zeros with
// lines; fewer than n lines shift the uncovered minimum and try again. With n lines the
// provisional assignments are dropped and a search over the zeros completes the forced ones, so
// that the order of rows and columns (ascending) decides between equal optima.
//
// Invariants: a free zero's row and column are unassigned; the per-row and per-column counts are
// those of free zeros. Everything lives in the caller's work buffer.
//
// The provisional zeros need not form the largest assignment of zeros there is, and their lines
// can then number n although no complete assignment exists (a row whose one zero another row
// needs too): the search would fail. So n lines are first checked by extending the assignment
// along alternating paths; when it stays incomplete, the lines of the extended one (fewer than n)
// decide the shift. Matrices whose provisional lines are right take the same course as without.
#include <algorithm>
#include <cstring>
#include <limits>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_trk_assoc.h"

namespace {

/// A cost at most this is a zero.
constexpr float kZero = 1e-6f;

enum Cell : uint8_t { kNonZero, kFree, kAssigned, kCrossed };

class Munkres {
 public:
  Munkres(float* cost, uint32_t n, void* work)
      : cost_(cost), n_(n), unassigned_(n), cells_(static_cast<uint8_t*>(work)) {
    auto* words = reinterpret_cast<uint32_t*>(cells_ + size_t{n} * n);
    // Word-aligned: the cells take n² bytes, rounded up below.
    words = reinterpret_cast<uint32_t*>(
        (reinterpret_cast<uintptr_t>(words) + alignof(uint32_t) - 1) & ~(alignof(uint32_t) - 1));
    rowFree_ = words;
    columnFree_ = rowFree_ + n;
    rowOfColumn_ = columnFree_ + n;
    columnOfRow_ = rowOfColumn_ + n;
    flags_ = columnOfRow_ + n;  // per column: forced; per row and column: marks
    listLength_ = flags_ + n;
    choice_ = listLength_ + n;
    forcedRow_ = choice_ + n;
    visited_ = forcedRow_ + n;
    lists_ = visited_ + n;
  }

  /// Rows of the columns; false when the completion search found no complete assignment.
  bool Solve(uint32_t* assignment, uint32_t* steps) {
    Reduce();
    for (;;) {
      MarkZeros();
      AssignForced();
      AssignProvisional();
      if (CoverZeros() >= n_) {
        if (AugmentToMaximum()) break;
        // The provisional zeros hid a shortage: n lines, yet no complete assignment of zeros.
        // Lines drawn from the maximum assignment are fewer than n, as the shift needs.
        ClearMarks();
        CoverZeros();
      }
      if (!ShiftUncoveredMinimum()) break;
    }
    const bool complete = CompleteBySearch(steps);
    for (uint32_t column = 0; column < n_; ++column) assignment[column] = rowOfColumn_[column];
    return complete;
  }

 private:
  float& Cost(uint32_t row, uint32_t column) { return cost_[size_t{row} * n_ + column]; }
  uint8_t& CellAt(uint32_t row, uint32_t column) { return cells_[size_t{row} * n_ + column]; }
  bool IsZero(uint32_t row, uint32_t column) { return CellAt(row, column) != kNonZero; }

  // Marks reuse `flags_`: bit 0 forced (a column assigned in the forced pass), bit 1 a marked
  // row, bit 2 a marked column.
  static constexpr uint32_t kForced = 1, kRowMarked = 2, kColumnMarked = 4;

  /// Subtracts each column's minimum, then each row's, where it is positive.
  void Reduce() {
    for (uint32_t column = 0; column < n_; ++column) {
      float least = Cost(0, column);
      for (uint32_t row = 1; row < n_; ++row) least = std::min(least, Cost(row, column));
      if (least > 0) {
        for (uint32_t row = 0; row < n_; ++row) Cost(row, column) -= least;
      }
    }
    for (uint32_t row = 0; row < n_; ++row) {
      float least = Cost(row, 0);
      for (uint32_t column = 1; column < n_; ++column) least = std::min(least, Cost(row, column));
      if (least > 0) {
        for (uint32_t column = 0; column < n_; ++column) Cost(row, column) -= least;
      }
    }
  }

  void MarkZeros() {
    std::memset(rowFree_, 0, sizeof(uint32_t) * n_ * 2);
    for (uint32_t row = 0; row < n_; ++row) {
      for (uint32_t column = 0; column < n_; ++column) {
        const bool zero = Cost(row, column) <= kZero;
        CellAt(row, column) = zero ? kFree : kNonZero;
        rowFree_[row] += zero;
        columnFree_[column] += zero;
      }
    }
    for (uint32_t i = 0; i < n_; ++i) {
      rowOfColumn_[i] = unassigned_;
      columnOfRow_[i] = unassigned_;
      flags_[i] = 0;
    }
  }

  /// A free zero stops being free.
  void Take(uint32_t row, uint32_t column, Cell to) {
    CellAt(row, column) = to;
    --rowFree_[row];
    --columnFree_[column];
  }

  void Assign(uint32_t row, uint32_t column) {
    Take(row, column, kAssigned);
    rowOfColumn_[column] = row;
    columnOfRow_[row] = column;
  }

  void CrossOutColumn(uint32_t column) {
    for (uint32_t row = 0; row < n_; ++row) {
      if (CellAt(row, column) == kFree) Take(row, column, kCrossed);
    }
  }

  void CrossOutRow(uint32_t row) {
    for (uint32_t column = 0; column < n_; ++column) {
      if (CellAt(row, column) == kFree) Take(row, column, kCrossed);
    }
  }

  uint32_t FirstFreeInRow(uint32_t row) {
    uint32_t column = 0;
    while (CellAt(row, column) != kFree) ++column;
    return column;
  }

  uint32_t FirstFreeInColumn(uint32_t column) {
    uint32_t row = 0;
    while (CellAt(row, column) != kFree) ++row;
    return row;
  }

  /// Rows, then columns, that hold exactly one free zero take it, while a pass assigns anything.
  void AssignForced() {
    bool assigned = true;
    while (assigned) {
      assigned = false;
      for (uint32_t row = 0; row < n_; ++row) {
        if (rowFree_[row] != 1) continue;
        const uint32_t column = FirstFreeInRow(row);
        Assign(row, column);
        CrossOutColumn(column);
        flags_[column] |= kForced;
        forcedRow_[column] = row;
        assigned = true;
      }
      for (uint32_t column = 0; column < n_; ++column) {
        if (columnFree_[column] != 1) continue;
        const uint32_t row = FirstFreeInColumn(column);
        Assign(row, column);
        CrossOutRow(row);
        flags_[column] |= kForced;
        forcedRow_[column] = row;
        assigned = true;
      }
    }
  }

  /// Each row that still holds a free zero takes its first one.
  void AssignProvisional() {
    for (uint32_t row = 0; row < n_; ++row) {
      if (rowFree_[row] == 0) continue;
      const uint32_t column = FirstFreeInRow(row);
      Assign(row, column);
      CrossOutColumn(column);
      CrossOutRow(row);
    }
  }

  /// Extends the assignment along alternating paths of zeros from every unassigned row until
  /// none is left. True when every row is then assigned.
  bool AugmentToMaximum() {
    bool complete = true;
    for (uint32_t row = 0; row < n_; ++row) {
      if (columnOfRow_[row] != unassigned_) continue;
      for (uint32_t column = 0; column < n_; ++column) visited_[column] = 0;
      complete = Augment(row) && complete;
    }
    return complete;
  }

  bool Augment(uint32_t row) {
    for (uint32_t column = 0; column < n_; ++column) {
      if (visited_[column] != 0 || !IsZero(row, column)) continue;
      visited_[column] = 1;
      const uint32_t holder = rowOfColumn_[column];
      if (holder == unassigned_ || Augment(holder)) {
        rowOfColumn_[column] = row;
        columnOfRow_[row] = column;
        return true;
      }
    }
    return false;
  }

  void ClearMarks() {
    for (uint32_t i = 0; i < n_; ++i) flags_[i] &= kForced;
  }

  /// Marks rows and columns from the unassigned rows; the lines are the unmarked rows and the
  /// marked columns. Returns their number.
  uint32_t CoverZeros() {
    for (uint32_t row = 0; row < n_; ++row) {
      if (columnOfRow_[row] == unassigned_) flags_[row] |= kRowMarked;
    }
    bool marked = true;
    while (marked) {
      marked = false;
      for (uint32_t column = 0; column < n_; ++column) {
        if ((flags_[column] & kColumnMarked) != 0 || !HasZeroInMarkedRow(column)) continue;
        flags_[column] |= kColumnMarked;
        if (rowOfColumn_[column] != unassigned_) flags_[rowOfColumn_[column]] |= kRowMarked;
        marked = true;
      }
    }
    uint32_t lines = 0;
    for (uint32_t i = 0; i < n_; ++i) {
      lines += (flags_[i] & kRowMarked) == 0;
      lines += (flags_[i] & kColumnMarked) != 0;
    }
    return lines;
  }

  bool HasZeroInMarkedRow(uint32_t column) {
    for (uint32_t row = 0; row < n_; ++row) {
      if ((flags_[row] & kRowMarked) != 0 && IsZero(row, column)) return true;
    }
    return false;
  }

  /// The smallest value above zero in marked rows and unmarked columns leaves those cells and
  /// joins the cells of unmarked rows and marked columns. False when there is none.
  bool ShiftUncoveredMinimum() {
    float least = std::numeric_limits<float>::infinity();
    for (uint32_t row = 0; row < n_; ++row) {
      if ((flags_[row] & kRowMarked) == 0) continue;
      for (uint32_t column = 0; column < n_; ++column) {
        const float value = Cost(row, column);
        if ((flags_[column] & kColumnMarked) == 0 && value > kZero && value < least) least = value;
      }
    }
    if (!(least < std::numeric_limits<float>::infinity())) return false;
    for (uint32_t row = 0; row < n_; ++row) {
      const bool rowMarked = (flags_[row] & kRowMarked) != 0;
      for (uint32_t column = 0; column < n_; ++column) {
        const bool columnMarked = (flags_[column] & kColumnMarked) != 0;
        float& value = Cost(row, column);
        if (rowMarked && !columnMarked) value = std::max(0.0f, value - least);
        if (!rowMarked && columnMarked) value += least;
      }
    }
    return true;
  }

  uint32_t& ListEntry(uint32_t column, uint32_t i) { return lists_[size_t{column} * n_ + i]; }

  /// Drops the provisional assignments and completes the forced ones: each column walks its zero
  /// rows (a forced column only its own) from its current choice for one no earlier column
  /// holds; a column without one advances the nearest earlier column that has a choice left.
  bool CompleteBySearch(uint32_t* steps) {
    uint32_t tried = 0;
    if (EveryColumnForced()) {
      // Nothing is left to search.
      for (uint32_t column = 0; column < n_; ++column) rowOfColumn_[column] = forcedRow_[column];
      if (steps != nullptr) *steps = tried;
      return true;
    }
    for (uint32_t column = 0; column < n_; ++column) {
      listLength_[column] = 0;
      choice_[column] = 0;
      rowOfColumn_[column] = unassigned_;
      if ((flags_[column] & kForced) != 0) {
        ListEntry(column, listLength_[column]++) = forcedRow_[column];
        continue;
      }
      for (uint32_t row = 0; row < n_; ++row) {
        if (IsZero(row, column)) ListEntry(column, listLength_[column]++) = row;
      }
    }
    bool complete = false;
    for (;;) {
      const uint32_t failed = WalkColumns(&tried);
      if (failed == n_) {
        complete = true;
        break;
      }
      if (!Backtrack(failed)) break;
    }
    if (!complete) {
      // Only the forced columns stand.
      for (uint32_t column = 0; column < n_; ++column) {
        const bool forced = (flags_[column] & kForced) != 0;
        rowOfColumn_[column] = forced ? forcedRow_[column] : unassigned_;
      }
    }
    if (steps != nullptr) *steps = tried;
    return complete;
  }

  bool EveryColumnForced() {
    for (uint32_t column = 0; column < n_; ++column) {
      if ((flags_[column] & kForced) == 0) return false;
    }
    return true;
  }

  /// One walk from column 0; the first column that finds no row, or n.
  uint32_t WalkColumns(uint32_t* tried) {
    for (uint32_t column = 0; column < n_; ++column) {
      uint32_t i = choice_[column];
      for (; i < listLength_[column]; ++i) {
        ++*tried;
        if (!HeldBefore(ListEntry(column, i), column)) break;
      }
      if (i == listLength_[column]) return column;
      choice_[column] = i;
      rowOfColumn_[column] = ListEntry(column, i);
    }
    return n_;
  }

  bool HeldBefore(uint32_t row, uint32_t column) {
    for (uint32_t earlier = 0; earlier < column; ++earlier) {
      if (rowOfColumn_[earlier] == row) return true;
    }
    return false;
  }

  /// Resets `failed` and the later columns, and advances the nearest earlier column with a
  /// choice left (resetting those passed over). False when none has.
  bool Backtrack(uint32_t failed) {
    for (uint32_t column = failed; column < n_; ++column) choice_[column] = 0;
    for (uint32_t column = failed; column-- > 0;) {
      if (choice_[column] + 1 < listLength_[column]) {
        ++choice_[column];
        return true;
      }
      choice_[column] = 0;
    }
    return false;
  }

  float* cost_;
  uint32_t n_;
  uint32_t unassigned_;  ///< Row n: no row.
  uint8_t* cells_;
  uint32_t* rowFree_;
  uint32_t* columnFree_;
  uint32_t* rowOfColumn_;
  uint32_t* columnOfRow_;
  uint32_t* flags_;
  uint32_t* listLength_;
  uint32_t* choice_;
  uint32_t* forcedRow_;  ///< Per forced column, its row.
  uint32_t* visited_;    ///< Per column, while augmenting.
  uint32_t* lists_;
};

}  // namespace

int bmMunkres(float* cost, uint32_t n, void* work, size_t workSize, uint32_t* assignment,
              uint32_t assignmentSize, uint32_t* steps) {
  if (steps != nullptr) *steps = 0;
  if (n == 0) return 0;
  if (assignmentSize < n) return -1;
  if (n == 1) {
    assignment[0] = 0;
    return 0;
  }
  if (work == nullptr || workSize < bmMunkresWorkSize(n)) return -1;
  Munkres munkres(cost, n, work);
  return munkres.Solve(assignment, steps) ? 0 : -1;
}
