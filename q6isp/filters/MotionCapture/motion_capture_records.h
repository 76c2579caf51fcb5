// The argument records of the motion-capture filter's commands. The task writes each command's
// result into `result`, which the waiting caller reads back.
#pragma once

#include <cstdint>

namespace motion_capture {

struct Plain {
  int32_t result;
};

struct Property {
  int32_t result;
  uint32_t id;
  uint32_t value;
};

struct Accelerate {
  int32_t result;
  int32_t x, y, z;
  uint64_t time;
};

struct RingSet {
  int32_t result;
  uint32_t readLength;
  uint64_t readAddress;
  uint64_t writeAddress;
  uint32_t writeLength;
  uint32_t notifierValue;
  uint64_t notifierRegister;
  uint32_t endpoint;
};

struct Rate {
  int32_t result;
  uint32_t rate;
};

struct Pause {
  int32_t result;
  uint32_t paused;
};

}  // namespace motion_capture
