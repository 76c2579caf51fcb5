// Reads the phase-detection traces out of the firmware's log. A trace is one JSON object spread
// over lines that begin ":pdaf:": the first opens it with the channel, the frame number and the
// record's type, each middle line carries base64 text between ".." and "..", and the last closes
// it with "\"}". Other lines may stand between them. A trace that is not closed, or whose text is
// not base64, fails the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rig::camera {

struct PdafTrace {
  int channel;
  int64_t index;     ///< The frame number.
  std::string type;  ///< "channel" or "focusmap".
  std::vector<std::byte> data;
};

std::vector<PdafTrace> ReadPdafTraces(std::string_view log);

}  // namespace rig::camera
