// Clients of the controller on bus 2 of the test boards, for what no register device of the hub
// asks of it: several transactions in one list, malformed lists, more clients at once than slots.
#pragma once

#include <cstdint>

namespace i2c_clients {

/// What the loader's 'tI2C' setting asks for: the case in bits 0-7, a client count in bits 8-15.
enum Case : uint32_t {
  kNone = 0,
  kMalformedLists = 1,
  kReadCountRun = 2,  ///< Two reads, each up to a stop, in one list.
  kWriteRuns = 3,     ///< Lists of several stops whose last stop sends a byte.
  kClientsAtOnce = 4,
};

/// Starts the clients that the setting names; none when it is unset.
void Start();

}  // namespace i2c_clients
