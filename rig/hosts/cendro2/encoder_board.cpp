/*
 * Joins the encoder block's interrupt lines to the processor that runs the image, so that what the
 * block raises reaches the firmware as external interrupts.
 */
#include "rig/hosts/cendro2/encoder_board.h"

#include "cendro2/wire/mcpu_units.h"

namespace rig {

EncoderBoard::EncoderBoard(Board& board, std::string image, HostMemory* host_memory)
    : marlo_(board, vrn::wire::kVideoEncoderBoard, std::move(image), {}, host_memory),
      encoder_(board, cendro::wire::kEncoderWindowBase) {
  namespace lines = cendro::wire::lines;
  // One line number serves on both sides, as the external interrupt's number and as the index of
  // the block's output.
  for (const int line :
       {lines::kPipeDone, lines::kAvcTranscodeDone, lines::kAvcTranscoder, lines::kLrmeDone,
        lines::kHevcPipeDone, lines::kHevcTranscodeDone, lines::kHevcCoder0, lines::kHevcCoder1,
        lines::kHevcThreshold0, lines::kHevcThreshold1, lines::kDecompressionError, lines::kPioDma})
    marlo_.wrapper().Connect(kernel::wire::ExternalInterrupt(line), encoder_.line(line));
  // The MCPU units' lines come from the layout table, so a unit added there is wired without a
  // change here.
  for (const cendro::wire::McpuUnitLayout& unit : cendro::wire::kMcpuLayout)
    marlo_.wrapper().Connect(kernel::wire::ExternalInterrupt(unit.line), encoder_.line(unit.line));
}

}  // namespace rig
