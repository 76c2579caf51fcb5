// The bench's table: a line a budget, in the table's order, with its issue, port, figure, limit,
// verdict and path; then every budget over, and the count of those without a figure.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "q6isp/bench/budgets.h"
#include "q6isp/bench/figures.h"

namespace q6isp_bench {

enum class Verdict { kMet, kOver, kNoFigure };

/// Whether `figure` meets `limit`.
Verdict Judge(const Limit& limit, const Figure& figure);

/// A number in the unit's words: "5,000 instr", "2.5 ms", "16 MiB", "100x", "25 %".
std::string Describe(double value, Unit unit);

struct TableSummary {
  int budgets = 0;
  int measured = 0;
  int over = 0;
  /// Budgets that no source names, and sources that name no budget: a fault of the tables.
  int unknown_keys = 0;
};

TableSummary PrintBudgetTable(std::FILE* out, std::span<const Budget> budgets,
                              const Figures& figures);

}  // namespace q6isp_bench
