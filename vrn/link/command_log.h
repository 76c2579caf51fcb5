// The last host commands of a controller, for its description. Only the controller's task writes
// and prints it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/function_ref.h"
#include "vrn/core/CLogger.h"

namespace vrn {

class CommandLog {
 public:
  static constexpr uint32_t kSize = 16;

  /// Takes the next entry for `id`. `channel` is the command's channel word, or the number of
  /// channels for a command that names none.
  void Record(uint32_t id, uint64_t channel) {
    entries_[issued_ % kSize] = {.id = id, .channel = channel};
    ++issued_;
  }

  /// Prints the log's heading and its entries, newest first, numbered from 0 in the order in which
  /// they came. An entry whose channel is `none` prints without one.
  int Print(Outputter print, uint64_t none, base::FunctionRef<const char*(uint32_t)> name) const {
    int printed = print("  Command log [Last issued first]:\n");
    if (issued_ == 0) return printed + print("    No commands issued so far.\n");
    const uint32_t shown = issued_ < kSize ? issued_ : kSize;
    for (uint32_t n = 0; n < shown; ++n) {
      const uint32_t sequence = issued_ - 1 - n;
      const Entry& entry = entries_[sequence % kSize];
      if (entry.channel == none) {
        printed += print("    [%08d] ->        %#08x [%s]\n", sequence, entry.id, name(entry.id));
      } else {
        printed += print("    [%08d] -> [CH %u] %#08x [%s]\n", sequence,
                         static_cast<unsigned>(entry.channel), entry.id, name(entry.id));
      }
    }
    return printed;
  }

 private:
  struct Entry {
    uint32_t id;
    uint64_t channel;
  };

  Entry entries_[kSize] = {};
  uint32_t issued_ = 0;
};

}  // namespace vrn
