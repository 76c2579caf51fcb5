// The neural engine's built-in programs as the board's peer serves them. SYNTHETIC: no maker's
// networks exist here. Each program's description lists its call buffers in call order (kind and
// size), with the network version word that the engine reports; the three networks with ten
// procedures (10, 11, 12) are described, as the engine does, by the buffers of their last
// procedure, and this board gives every procedure those same buffers. The program manager's ids
// that a load hands out are the rig's own. Replace this file's table to serve other programs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rig::neural_engine {

/// Built-in program ids lie below this.
inline constexpr uint32_t kProgramIds = 16;
/// A call carries the program block and at most seven buffers of the description.
inline constexpr size_t kMaxBuffers = 7;

/// The `type` of a description's buffer, as the camera reads it.
enum class Kind : uint32_t { kInput = 0, kOutput = 1, kScratch = 2 };

struct BufferSpec {
  Kind kind;
  uint32_t size;  ///< Bytes.
};

struct Description {
  uint32_t version = 0;
  /// 0 where the image has no program of this id.
  uint32_t procedures = 0;
  size_t count = 0;
  std::array<BufferSpec, kMaxBuffers> buffers{};
};

/// What a load writes into the context: the program manager's program and process.
struct ProgramIds {
  uint32_t program;
  uint32_t process;
};

/// The built-in program `id` (below kProgramIds); a program that the board does not describe has
/// no buffers.
const Description& BuiltIn(uint32_t id);
/// The ids that program set-up gave program `id`; both -1 where there is no program.
ProgramIds IdsOf(uint32_t id);

}  // namespace rig::neural_engine
