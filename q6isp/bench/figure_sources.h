// Where each budget's figure comes from: a run of one of the benchmark programs beside
// `q6isp_bench` (the bench's own measurements are runs of `q6isp_bench` itself) or a test of a
// scenario program, the number it reads, and what turns it into the budget's unit. A scenario
// program's tests each record their virtual and wall time ("virtual_us", "wall_us"): a figure read
// from those says both in its note. A budget that no run measures yet has a row that says why.
#pragma once

#include <span>
#include <string_view>

namespace q6isp_bench {

struct FigureSource {
  /// The budget's key.
  std::string_view key;
  /// The program, in the bench's own folder of programs, with any options of its own after a
  /// space; empty when nothing measures it yet. A program named *_scenario is a scenario program:
  /// its runs are its tests ("Suite.Test", disabled ones too), its numbers what they recorded.
  /// "callgrind <program>" runs it under callgrind: its runs gain the camera image's own
  /// "instructions" and "allocator_calls", counted while the test had the count on;
  /// "callgrind=F;G <program>" counts only inside the functions of callgrind's patterns F and G.
  /// A program named hostile_* is a hostile host, run from the sanitized build with
  /// "--report <file>", to which it writes a benchmark report of its own.
  std::string_view program;
  /// The run's name; a trailing '*' takes the largest figure of the runs that begin so. Names
  /// joined by '+' add up, by ',' give the largest, by '|' the least.
  std::string_view run;
  /// A counter of the run (or two joined by '+' or '/'); "real_time" its wall-clock time in
  /// microseconds; "unused:<task>" the
  /// part of the stack that <task> asked for (a sixth of what the pool gave it, counters
  /// "<task>_stack" and "<task>_used") that it never used.
  std::string_view field;
  /// The figure is the number times this.
  double scale = 1;
  /// A number of the same runs that the figure is over (a test's "wall_us", say): the figure is
  /// then the field's sum over every run that `run` names, '+' or '*', over this number's sum.
  std::string_view per = {};
  /// Runs of the same program whose numbers are taken from the run's first (a frame's cost as ten
  /// frames less none, say), before the scale: a name, or names joined by '+'; empty for none.
  std::string_view baseline = {};
  /// Without a program: why there is no figure. With one: what the figure stands for, if the
  /// run measures something narrower or wider than the budget.
  std::string_view note;
};

std::span<const FigureSource> FigureSources();

}  // namespace q6isp_bench
