// The host's tool for an image's debug agent. Every call waits for its answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rig/hosts/vrn/vrn_host.h"
#include "vrn/wire/debug.h"

namespace rig {

class DebugClient {
 public:
  using Command = vrn::wire::DebugCommand;
  using Status = vrn::wire::DebugStatus;

  template <typename Record>
  struct Answer {
    Status status;
    Record record;
    std::string text;
  };

  struct Object {
    uint32_t handle;
    std::string name;
    int debug_level;
    uint32_t child_count;
  };

  static constexpr uint32_t kTextSize = 256 * 1024;

  explicit DebugClient(VrnHost& host) : host_(host) {}

  /// Whether the agent also logs each request.
  void set_verbose(bool verbose) { verbose_ = verbose; }

  /// Sends `record`, with `text_room` bytes behind it.
  template <typename Record>
  Answer<Record> Call(Command command, const Record& record = {}, uint32_t text_room = 0) {
    const Answer<std::vector<std::byte>> raw = Exchange(command, base::BytesOf(record), text_room);
    return {raw.status, *base::Load<Record>(raw.record), raw.text};
  }

  // These fail the run if the agent refuses.
  Object Root();
  Object Environment();
  std::vector<Object> Children(uint32_t handle);
  /// The text of a command that takes only a text size, or a handle too.
  std::string Text(Command command);
  std::string Text(Command command, uint32_t handle);
  /// What the object of that name says of itself.
  std::string Info(std::string_view name);

  std::optional<Object> Find(std::string_view name);

 private:
  Answer<std::vector<std::byte>> Exchange(Command command, std::span<const std::byte> record,
                                          uint32_t text_room);
  template <typename Record>
  Answer<Record> Demand(Command command, const Record& record = {}, uint32_t text_room = 0);

  VrnHost& host_;
  bool verbose_ = false;
  uint32_t next_cookie_ = 1;
};

}  // namespace rig
