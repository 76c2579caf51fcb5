// The base of the encoder's task objects: a framework filter with a print switch and one way to
// tell the flow controller that a stage's statistics are complete, a notification on an output
// pipe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CFilter.h"

namespace cendro {

class CCENDROFilterBase : public CFilter {
 public:
  /// A notification's payload: at most this many bytes follow its type.
  static constexpr size_t kMaxPayload = 124;

  CCENDROFilterBase(const char* name, CObject* parent, int priority, bool verbose, size_t inputs,
                    size_t outputs);

  /// Prints only with the print switch on; answers the logger's result, else 0.
  [[gnu::format(printf, 2, 3)]] int Print(const char* format, ...) const;
  bool verbose() const { return verbose_; }

  /// Holds the print switch at `on` for its scope and gives back the one before.
  class PrintSwitchScope {
   public:
    PrintSwitchScope(CCENDROFilterBase& owner, bool on) : owner_(owner), saved_(owner.verbose_) {
      owner_.verbose_ = on;
    }
    ~PrintSwitchScope() { owner_.verbose_ = saved_; }
    PrintSwitchScope(const PrintSwitchScope&) = delete;
    PrintSwitchScope& operator=(const PrintSwitchScope&) = delete;

   private:
    CCENDROFilterBase& owner_;
    const bool saved_;
  };

  /// Posts {type, payload} on output `pipe` without waiting. A longer payload is cut to
  /// kMaxPayload. Answers the post's result.
  int SendNotification(size_t pipe, uint32_t type, const void* payload, size_t length);

 private:
  bool verbose_;
};

}  // namespace cendro
