// The always-on processor with its peripherals, running aopfw, and the host's driver of its
// endpoints.
//
//   AopBoard aop(board);
//   aop.Boot();  // Up to the last endpoint's handshake.
//   aop.hub().Call("misc", 0, 0, input);
#pragma once

#include "rig/devices/aop/peripherals.h"
#include "rig/hosts/aop/aop_host.h"
#include "rig/hosts/kernel/coprocessor.h"

namespace rig {

class AopBoard {
 public:
  explicit AopBoard(Board& board);

  Coprocessor& coprocessor() { return coprocessor_; }
  AopPeripherals& peripherals() { return peripherals_; }
  KernelHost& host() { return coprocessor_.host(); }
  AopHost& hub() { return hub_; }

  /// A cold boot, up to the end of every endpoint's handshake.
  void Boot();

 private:
  AopPeripherals peripherals_;
  Coprocessor coprocessor_;
  AopHost hub_;
};

}  // namespace rig
