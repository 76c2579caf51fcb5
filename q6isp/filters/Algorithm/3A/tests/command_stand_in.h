// The ISP command interface as the 3A filters see it, in the 3A test image: a SETTER names a
// filter, a command code and the host's argument words, and the stand-in calls that filter's
// public setter or getter with them, as the channel-command routing will, answering the setter's
// result and what a getter gave back. Also the trigger data message that runs a filter's queued
// commands. The rows of each filter's command set are constexpr tables over one dispatcher;
// a filter's own commands join them from its own table.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

#include "q6isp/filters/Algorithm/3A/tests/wire.h"

class CAMFBase;
class CPipe;

namespace test3a {

/// The host's arguments of one SETTER, and what it answers.
struct SetterCall {
  CAMFBase& filter;
  size_t channel;
  bool now;
  std::span<const uint32_t> words;
  SetterAnswer& answer;

  uint32_t Word(size_t i) const { return i < words.size() ? words[i] : 0; }
  /// The words from `first` as the bytes of a record of the host's.
  template <typename Record>
  Record As(size_t first = 0) const {
    Record record{};
    const std::span<const uint32_t> from = words.subspan(std::min(first, words.size()));
    std::memcpy(&record, from.data(), std::min(sizeof(Record), from.size_bytes()));
    return record;
  }
  void Output(std::initializer_list<uint32_t> values) const;
};

struct SetterRow {
  uint32_t code;
  uint32_t (*run)(const SetterCall& call);
};

class CommandStandIn {
 public:
  /// Makes `filter` the one that SETTERs of `which` reach, with its base's rows and its own
  /// beyond the shared ones; its triggers go down `triggers`, a pipe into one of its inputs.
  void Attach(Filter which, CAMFBase& filter, std::span<const SetterRow> baseRows,
              std::span<const SetterRow> ownRows, CPipe* triggers);

  void Run(const SetterRequest& request, SetterAnswer& answer);

 private:
  struct Entry {
    CAMFBase* filter = nullptr;
    std::array<std::span<const SetterRow>, 2> rows;
    CPipe* trigger = nullptr;
  };

  std::array<Entry, 3> filters_{};
  size_t triggers_ = 0;
};

/// The rows of the exposure and white-balance bases (CAEBase, CAWBBase), and of the
/// white-balance filter's own commands (CAWBVelmo).
std::span<const SetterRow> ExposureRows();
std::span<const SetterRow> WhiteBalanceRows();
std::span<const SetterRow> WhiteBalanceFilterRows();

}  // namespace test3a
