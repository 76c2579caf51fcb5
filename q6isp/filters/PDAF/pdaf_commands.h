// The commands that CPDAF's setters post to its task, and their arguments. Every record begins
// with the channel word and a flag byte of 1; what follows is the command's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

namespace PDAF {

enum class CommandCode : int {
  kPropertyWrite = 0,
  kPropertyRead = 1,
  kRPCSetupChanged = 2,
  kSetMultiCamBehavior = 3,
  kConfigure = 4,
  kSetUserDefinedROI = 5,
  kSetVisibleRect = 6,
  kFocusHint = 7,
  kFocusNow = 8,
  kControl = 9,
  kSetDebug = 10,
};
inline constexpr int kLastCommandCode = 10;

struct CommandHead {
  uint64_t channel;
  uint8_t flag;  ///< 1.
  uint8_t pad[3];
};
static_assert(sizeof(CommandHead) == 16);

inline CommandHead MakeHead(size_t channel) {
  return CommandHead{.channel = channel, .flag = 1, .pad = {}};
}

/// Codes 0 and 1; a read answers in `value`.
struct PropertyArgs {
  CommandHead head;
  uint32_t id;
  uint32_t value;
};
/// Code 3.
struct MultiCamBehaviorArgs {
  uint32_t behavior;
};
/// Code 4.
struct ConfigureArgs {
  CommandHead head;
  Sensor sensor;
};
/// Code 5.
struct UserDefinedROIArgs {
  CommandHead head;
  uint32_t x, y, width, height;  ///< The union of the weighted windows, normalised.
  uint8_t kind;                  ///< 31 tapped, 15 default.
};
/// Code 6.
struct VisibleRectArgs {
  CommandHead head;
  uint32_t x, y, width, height;
};
/// Codes 7 and 2: nothing beyond the head.
struct ChannelArgs {
  CommandHead head;
};
/// Code 8.
struct FocusNowArgs {
  CommandHead head;
  uint8_t record[44];  ///< The host's focus-now record as given.
};
/// Code 9.
struct ControlArgs {
  CommandHead head;
  uint32_t value;
  uint8_t data[36];
};
/// Code 10.
struct SetDebugArgs {
  CommandHead head;
  uint32_t mask;
  uint8_t enable;
};

}  // namespace PDAF
