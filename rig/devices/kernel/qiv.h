// The QIV as one co-processor sees it. A line reaches the output while it is raised, unmasked and
// routed; reading its event masks it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig {

class Qiv : public Storage {
 public:
  /// `routing` is the bit that sends a line to this processor.
  Qiv(Board& board, const std::string& name, uint64_t base, uint32_t line_count, uint32_t routing);

  Line& output() { return output_; }
  void Connect(uint32_t line, Line& source);
  void SetLevel(uint32_t line, bool level);
  void RaiseIpi();
  bool IsMasked(uint32_t line) const;

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  /// Of 32 lines.
  struct Word {
    uint32_t levels = 0;
    uint32_t raised = 0;
    uint32_t masked = UINT32_MAX;
  };

  std::optional<uint32_t> PendingLine() const;
  bool IpiPending() const { return ipi_raised_ && !ipi_masked_; }
  uint32_t TakeEvent();
  void Update();

  const uint32_t routing_;
  std::vector<Word> words_;
  bool ipi_raised_ = false;
  bool ipi_masked_ = true;
  Line output_;
};

}  // namespace rig
