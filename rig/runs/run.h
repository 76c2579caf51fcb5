// What `./dev run` does for one image: a job that boots it, drives its main work through the host's
// protocol, and holds each result against the truth.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "rig/board/board.h"

namespace rig {

class Run {
 public:
  Run(std::string image, Options options, std::string folder);

  const std::string& image() const { return image_; }
  Board& board() { return board_; }

  /// The path for a file that the job leaves behind, in build/run/<image>/.
  std::string OutputPath(std::string_view name) const;

  /// The rows from here on show the virtual time of `board` (the run's own by default), such as a
  /// fresh board that boots the image again.
  void Measure(const Board& board);

  /// Adds a row to the table: what was done (up to 34 letters) and what was measured (up to 46).
  /// The row also shows the time since the one before. One wrong row fails the run.
  void Check(std::string_view what, std::string_view measured, bool right);

  /// Prints the rows, and answers whether there are some and all are right.
  bool PrintTable(bool with_heading) const;

 private:
  std::string image_;
  std::string folder_;
  Board board_;
  const Board* measured_ = &board_;

  std::string table_;
  bool all_right_ = true;
  Time virtual_mark_{};
  std::chrono::steady_clock::time_point real_mark_ = std::chrono::steady_clock::now();
};

/// A group of rows on a fresh board of its own, booted afresh with the run's options: the group's
/// rows show that board's virtual time and begin with its label ("with aopfw:"). The rows after
/// the group show the run's own board again. Whatever runs on the board goes before the group.
///
///   RowGroup group(run, "with aopfw:");
///   PeerBoard peers(group.board());
///   group.Check("three links placed", measured, right);
class RowGroup {
 public:
  RowGroup(Run& run, std::string label);
  RowGroup(const RowGroup&) = delete;
  RowGroup& operator=(const RowGroup&) = delete;
  ~RowGroup();

  Run& run() { return run_; }
  Board& board() { return board_; }
  const std::string& label() const { return label_; }

  /// A row of the group: its label, then `what`.
  void Check(std::string_view what, std::string_view measured, bool right);

 private:
  Run& run_;
  std::string label_;
  Board board_;
};

/// Each run program defines this, in rig/runs/<image>.cpp.
void Job(Run& run);

}  // namespace rig
