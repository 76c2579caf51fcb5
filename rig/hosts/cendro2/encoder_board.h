// The video encoder's processor with its host and the encoder block, wired as the image expects.
#pragma once

#include "rig/devices/cendro2/encoder_block.h"
#include "rig/hosts/marlo/marlo_board.h"

namespace rig {

class EncoderBoard {
 public:
  /// Adds host memory to the board, unless it is given memory of its own within the image's window.
  explicit EncoderBoard(Board& board, std::string image = "cendro2",
                        HostMemory* host_memory = nullptr);

  void Boot() { marlo_.Boot(); }
  MarloBoard& marlo() { return marlo_; }
  VrnHost& host() { return marlo_.host(); }
  HostMemory& memory() { return marlo_.memory(); }
  EncoderBlock& encoder() { return encoder_; }

 private:
  MarloBoard marlo_;
  EncoderBlock encoder_;
};

}  // namespace rig
