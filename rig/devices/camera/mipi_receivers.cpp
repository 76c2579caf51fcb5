// The receiver ports' registers and the PHY test protocol's decoder.
#include "rig/devices/camera/mipi_receivers.h"

#include <string>

#include "q6isp/drivers/MIPI/wire/csi2_q8.h"

namespace rig::camera {
namespace {

namespace csi2 = q6isp::wire::csi2_q8;
namespace C = csi2::controller;
namespace W = csi2::wrapper;

}  // namespace

MipiReceivers::Controller::Controller(MipiReceivers& owner, unsigned port)
    : Storage(csi2::kControllerSize), owner_(owner), port_(port) {}

// A write of test word 1 is only latched; decoding happens when test word 0 is written. Data and
// enable must therefore be in place before the clock edge that should take them.
void MipiReceivers::Controller::Write(uint64_t offset, unsigned size, uint64_t value) {
  Storage::Write(offset, size, value);
  if (offset == C::kTest1) owner_.ports_[port_].decoder.test1 = static_cast<uint32_t>(value);
  if (offset == C::kTest0) owner_.Test0Written(port_, static_cast<uint32_t>(value));
}

MipiReceivers::Wrapper::Wrapper(MipiReceivers& owner, unsigned port)
    : Storage(csi2::kWrapperSize), owner_(owner), port_(port) {}

void MipiReceivers::Wrapper::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (offset == W::kInterruptStatus || offset == W::kErrorStatus) {
    // Clears the bits written as 1 and leaves the others, so 0x5 written over 0x7 leaves 0x2. The
    // value itself must not be stored.
    Poke32(offset, Peek32(offset) & ~static_cast<uint32_t>(value));
  } else {
    Storage::Write(offset, size, value);
  }
  // Status and enable both feed the line, so it is worked out again after a write of either.
  owner_.UpdateLine();
}

MipiReceivers::MipiReceivers(Board& board) {
  for (unsigned port = 0; port < csi2::kPorts; ++port) {
    // Growing a deque at its end leaves existing elements where they are, so references to earlier
    // ports stay valid.
    controllers_.emplace_back(*this, port);
    wrappers_.emplace_back(*this, port);
  }
  for (unsigned port = 0; port < csi2::kPorts; ++port) {
    const std::string name = "MIPI port " + std::to_string(port);
    board.bus().AddDevice(name + " controller", csi2::ControllerBase(port), csi2::kControllerSize,
                          controllers_[port]);
    board.bus().AddDevice(name + " wrapper", csi2::WrapperBase(port), csi2::kWrapperSize,
                          wrappers_[port]);
  }
}

uint32_t MipiReceivers::controller_word(unsigned port, uint32_t offset) const {
  return controllers_.at(port).Peek32(offset);
}

uint32_t MipiReceivers::wrapper_word(unsigned port, uint32_t offset) const {
  return wrappers_.at(port).Peek32(offset);
}

// Adds to the bits already set. Error bits alone do not raise the line; UpdateLine looks at the
// interrupt status and its enable.
void MipiReceivers::Raise(unsigned port, uint32_t status, uint32_t errors) {
  Wrapper& wrapper = wrappers_.at(port);
  wrapper.Poke32(W::kInterruptStatus, wrapper.Peek32(W::kInterruptStatus) | status);
  wrapper.Poke32(W::kErrorStatus, wrapper.Peek32(W::kErrorStatus) | errors);
  UpdateLine();
}

// Compares the new clock level with the last one to find an edge, then moves the port's decoder.
// Code 0x00, data 0x04, code 0x21 and data 0x5A record the write {0x421, 0x5A}.
void MipiReceivers::Test0Written(unsigned port, uint32_t value) {
  using Expect = PhyDecoder::Expect;
  PhyDecoder& decoder = ports_[port].decoder;
  const bool wasHigh = C::kTestClock.in(decoder.test0);
  const bool isHigh = C::kTestClock.in(value);
  // Kept before the early return for clear, so that the next write is compared with the true clock
  // level.
  decoder.test0 = value;
  if (C::kTestClear.in(value)) {
    decoder.expect = Expect::kCode;
    return;
  }
  const bool enable = C::kTestEnable.in(decoder.test1);
  const auto byte = static_cast<uint8_t>(C::kTestData.in(decoder.test1));
  if (wasHigh && !isHigh && enable) {
    // Tested before the 0x00 code, because a low address byte may itself be 0x00. Other codes
    // leave the decoder's state unchanged.
    if (decoder.expect == Expect::kAddressLow) {
      decoder.address |= byte;
      decoder.expect = Expect::kData;
    } else if (byte == 0x00) {
      decoder.address = 0;
      decoder.expect = Expect::kAddressHigh;
    }
  } else if (!wasHigh && isHigh && !enable) {
    if (decoder.expect == Expect::kAddressHigh) {
      decoder.address = uint32_t{byte & 0x0Fu} << 8;
      decoder.expect = Expect::kAddressLow;
    } else if (decoder.expect == Expect::kData) {
      ports_[port].writes.push_back({decoder.address, byte});
      // Further data bytes are ignored until a new 0x00 code starts another address.
      decoder.expect = Expect::kDone;
    }
  }
}

// The line is shared, so it is computed from all the wrappers; clearing one port must not lower it
// while another still asks.
void MipiReceivers::UpdateLine() {
  bool high = false;
  for (const Wrapper& wrapper : wrappers_) {
    high |= (wrapper.Peek32(W::kInterruptStatus) & wrapper.Peek32(W::kInterruptEnable)) != 0;
  }
  line_.Set(high);
}

}  // namespace rig::camera
