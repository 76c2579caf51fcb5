// What a channel command answers: the result word that the caller turns into the record's status,
// and the detail word that tells why a command that was done changed nothing.
//
// Result: 0 done; any other value failed (status 1 on the channel route). A handler that returns
// a filter operation's value passes it on unchanged. Detail: set to 0 on entry by every layer.
#pragma once

#include <cstdint>

namespace q6isp::controller {

inline constexpr int kDone = 0;
inline constexpr int kFailed = -1;

enum Detail : uint32_t {
  kDetailNone = 0,
  /// The command does not apply to the channel's present state (or the request is empty).
  kDetailSkipped = 1,
  /// No sensor configuration is selected, or the request could not be applied to the statistics.
  kDetailNotApplied = 2,
};

inline constexpr char kFailedText[] = "--- FAILED!!!";

/// The last value of every trace line.
constexpr const char* FailedText(int result) { return result != 0 ? kFailedText : ""; }

}  // namespace q6isp::controller
