// "3ATest", the 3A test image's controller of the host channel "IO": it serves the lock-step
// protocol of wire.h. A FRAME goes through the capture stand-in to the channel's filters, whose
// tasks are more urgent than this one, so by the time the stand-in collects their outputs each
// filter has done with the frame; a SETTER goes through the command-interface stand-in. Each
// request is answered in its own record before the next is taken.
#pragma once

#include <cstdint>

#include "vrn/link/CController.h"

namespace test3a {

class CaptureStandIn;
class CommandStandIn;

class TestController final : public CController {
 public:
  /// Less urgent than every 3A filter.
  static constexpr int kPriority = 60;
  static constexpr size_t kStackSize = 16384;

  TestController(CObject* parent, CaptureStandIn& capture, CommandStandIn& commands);
  ~TestController() override { EndTask(); }

 protected:
  int CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) override;

 private:
  CaptureStandIn& capture_;
  CommandStandIn& commands_;
};

}  // namespace test3a
