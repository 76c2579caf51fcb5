// The ISP's two MIPI CSI-2 receiver ports. Each controller keeps what is written to it and decodes
// the PHY test protocol on its test words into the (address, data) writes that reach the PHY;
// each wrapper's interrupt and error status words clear the bits written to them. The shared line
// is high while a port's interrupt status & enable has a bit.
//
// The plain face records the PHY writes and raises status and error bits, as a link fault would.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/storage.h"

namespace rig::camera {

class MipiReceivers {
 public:
  struct PhyWrite {
    uint32_t address;  ///< 12 bits.
    uint8_t data;
    bool operator==(const PhyWrite&) const = default;
  };

  explicit MipiReceivers(Board& board);

  Line& line() { return line_; }
  const std::vector<PhyWrite>& phy_writes(unsigned port) const { return ports_.at(port).writes; }
  uint32_t controller_word(unsigned port, uint32_t offset) const;
  uint32_t wrapper_word(unsigned port, uint32_t offset) const;
  /// Sets bits in the interrupt status and in the error status of a port.
  void Raise(unsigned port, uint32_t status, uint32_t errors);

 private:
  /// The PHY test interface's decoder: test codes latch on a falling clock with the enable high,
  /// data bytes on a rising clock with it low. Code 0x00 announces an extended address, whose
  /// high part comes as data and its low byte as the next code; the first data byte after that is
  /// the write.
  struct PhyDecoder {
    enum class Expect { kCode, kAddressHigh, kAddressLow, kData, kDone };
    Expect expect = Expect::kCode;
    uint32_t address = 0;
    uint32_t test0 = 0;
    uint32_t test1 = 0;
  };

  class Controller : public Storage {
   public:
    Controller(MipiReceivers& owner, unsigned port);
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    MipiReceivers& owner_;
    unsigned port_;
  };

  class Wrapper : public Storage {
   public:
    Wrapper(MipiReceivers& owner, unsigned port);
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    MipiReceivers& owner_;
    unsigned port_;
  };

  struct Port {
    PhyDecoder decoder;
    std::vector<PhyWrite> writes;
  };

  void Test0Written(unsigned port, uint32_t value);
  void UpdateLine();

  std::array<Port, 2> ports_;
  std::deque<Controller> controllers_;
  std::deque<Wrapper> wrappers_;
  Line line_;
};

}  // namespace rig::camera
