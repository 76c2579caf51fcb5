/*
 * Joins each budget to its measured figure by key, judges the pair and prints the result as a
 * table. PrintBudgetTable walks the budgets once to print their lines and tally a TableSummary,
 * then looks for figures filed under no budget, and last repeats the rows found over. Judge alone
 * decides a verdict, while Describe turns limits and figures alike into text. A budget without a
 * figure is neither met nor over, and is counted apart.
 */
#include "q6isp/bench/budget_table.h"

#include <cmath>
#include <set>
#include <vector>

#include "q6isp/bench/figure_sources.h"

namespace q6isp_bench {
namespace {

/// `value` rounded, with a comma every three digits.
std::string Grouped(double value) {
  std::string digits = std::to_string(static_cast<long long>(std::llround(value)));
  const size_t first = digits.starts_with('-') ? 1 : 0;
  // Walks back from the end so that an insertion never shifts a position still to come: 1234567
  // becomes 1234,567 and then 1,234,567. Starting past a minus sign keeps -123456 from gaining a
  // comma right after the sign.
  for (size_t at = digits.size(); at > first + 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string Printed(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

const char* PortName(Port port) { return port == Port::kNative ? "native" : "arm64"; }

std::string LimitText(const Limit& limit) {
  const char* bound = limit.bound == Bound::kAtMost    ? "<= "
                      : limit.bound == Bound::kAtLeast ? ">= "
                                                       : "~ ";
  return bound + Describe(limit.value, limit.unit);
}

}  // namespace

Verdict Judge(const Limit& limit, const Figure& figure) {
  if (!figure.value) return Verdict::kNoFigure;
  const double value = *figure.value;
  switch (limit.bound) {
    case Bound::kAtMost:
      return value <= limit.value ? Verdict::kMet : Verdict::kOver;
    case Bound::kAtLeast:
      return value >= limit.value ? Verdict::kMet : Verdict::kOver;
    case Bound::kAbout:
      // One-sided: about 50 is met up to 62.5, and by anything smaller.
      return value <= limit.value * kAboutMargin ? Verdict::kMet : Verdict::kOver;
  }
  return Verdict::kOver;
}

std::string Describe(double value, Unit unit) {
  switch (unit) {
    case Unit::kInstructions:
      return Grouped(value) + " instr";
    case Unit::kCount:
      return Grouped(value);
    case Unit::kBytes:
      if (value >= 1e6) return Printed("%.2f MB", value / 1e6);
      if (value >= 1e4) return Printed("%.1f kB", value / 1e3);
      return Grouped(value) + " B";
    case Unit::kMicroseconds:
      if (value >= 1e6) return Printed("%.2f s", value / 1e6);
      if (value >= 1e3) return Printed("%.2f ms", value / 1e3);
      if (value >= 1) return Printed("%.1f us", value);
      // Below one microsecond the value shows as whole nanoseconds, so 0.15 prints as 150 ns.
      return Printed("%.0f ns", value * 1e3);
    case Unit::kTimes:
      return Printed(value >= 10 ? "%.0fx" : "%.1fx", value);
    case Unit::kFraction:
      return Printed("%.0f %%", value * 100);
  }
  return Printed("%g", value);
}

TableSummary PrintBudgetTable(std::FILE* out, std::span<const Budget> budgets,
                              const Figures& figures) {
  TableSummary summary;
  std::vector<const Budget*> over;
  std::fprintf(out, "%-5s %-6s %16s %18s %-5s %s\n", "issue", "port", "figure", "budget", "",
               "path");
  for (const Budget& budget : budgets) {
    ++summary.budgets;
    const auto found = figures.find(budget.key);
    Figure figure;
    if (found == figures.end()) {
      figure.why = "no source names this budget";
      ++summary.unknown_keys;
    } else {
      figure = found->second;
    }
    const Verdict verdict = Judge(budget.limit, figure);
    // The comparison adds one when true, so each missing figure leaves measured one further behind
    // budgets.
    summary.measured += verdict != Verdict::kNoFigure;
    if (verdict == Verdict::kOver) {
      ++summary.over;
      // Points into the caller's span, which has to last until the closing list is printed.
      over.push_back(&budget);
    }
    const std::string shown = figure.value ? Describe(*figure.value, budget.limit.unit) : "-";
    const char* mark = verdict == Verdict::kMet ? "ok" : verdict == Verdict::kOver ? "OVER" : "--";
    std::fprintf(out, "#%-4u %-6s %16s %18s %-5s %.*s", budget.issue, PortName(budget.port),
                 shown.c_str(), LimitText(budget.limit).c_str(), mark,
                 static_cast<int>(budget.path.size()), budget.path.data());
    if (!figure.value) {
      std::fprintf(out, "  [no figure: %s]", figure.why.c_str());
    } else if (!figure.note.empty()) {
      std::fprintf(out, "  [%s]", figure.note.c_str());
    }
    std::fprintf(out, "\n");
  }

  // Views of the budgets' own keys, gathered to find the figures that the loop above never asked
  // for.
  std::set<std::string_view> keys;
  for (const Budget& budget : budgets) keys.insert(budget.key);
  for (const auto& [key, figure] : figures) {
    if (!keys.contains(key)) {
      std::fprintf(out, "a figure for %s, which is no budget\n", key.c_str());
      ++summary.unknown_keys;
    }
  }

  std::fprintf(out, "\n%d budgets, %d with a figure, %d without; %d over:\n", summary.budgets,
               summary.measured, summary.budgets - summary.measured, summary.over);
  for (const Budget* budget : over) {
    // Neither at() nor the dereference below can fail: a row enters this list only when its key
    // was found and its figure held a value.
    const Figure& figure = figures.at(std::string(budget->key));
    std::fprintf(out, "  #%u %.*s: %s against %s\n", budget->issue,
                 static_cast<int>(budget->path.size()), budget->path.data(),
                 Describe(*figure.value, budget->limit.unit).c_str(),
                 LimitText(budget->limit).c_str());
  }
  return summary;
}

}  // namespace q6isp_bench
