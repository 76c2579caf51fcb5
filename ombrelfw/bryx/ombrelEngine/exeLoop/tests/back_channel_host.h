// The host's side of the back channel in the engine scenarios: it keeps every record that the
// image sends on "IO_T2H", with the engine's time code at its arrival, serves file requests from a
// set of files, and gives each record back at once unless it is told to hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rig/hosts/vrn/vrn_host.h"

namespace rig::ombrel {

class BackChannelHost {
 public:
  struct Record {
    uint16_t id;
    std::vector<std::byte> bytes;
    uint64_t time_code;
  };

  BackChannelHost(VrnHost& host, std::function<uint64_t()> time_code);

  /// Serves the channel, which exists once the image has booted.
  void Attach();
  /// While held, records stay with the host; releasing gives them all back.
  void Hold(bool hold);

  std::map<std::string, std::vector<std::byte>>& files() { return files_; }
  const std::vector<Record>& records() const { return records_; }
  std::vector<const Record*> RecordsOf(uint16_t id) const;

 private:
  Slot Serve(const Slot& slot);
  void ServeFile(uint32_t record);

  VrnHost& host_;
  std::function<uint64_t()> time_code_;
  std::map<std::string, std::vector<std::byte>> files_;
  std::vector<Record> records_;
  bool attached_ = false;
};

}  // namespace rig::ombrel
