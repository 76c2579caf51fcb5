// The ISP's whole register window, 32 MiB from 0x2_2A00_0000. The blocks that have models of their
// own (the register banks with the configuration block, the interrupt controller, the host
// interface, the I2C masters, ...) lie inside it and hide it; every other register of the window
// keeps what is written and reads 0 until then. A page costs memory only once it is touched.
#pragma once

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig::camera {

class IspWindow : public Storage {
 public:
  explicit IspWindow(Board& board);
  ~IspWindow() override;

  /// The register at bus address `address`, as kept.
  uint32_t Register(uint64_t address) const;

 private:
  Board& board_;
};

}  // namespace rig::camera
