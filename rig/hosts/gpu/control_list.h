// Control lists as the host's driver writes them: a command word and its operands, in order,
// little-endian. The builder knows each command's size and where its operands go; what they mean
// is the firmware's business.
//
//   ControlList list;
//   list.StartCompute({.registers = block, .rows = rows, .context = channel, .resume = resume});
//   list.WaitEvent(kComputeDone);
//   list.FinishCompute({.rows = rows, .context = channel, .resume = resume, .stamp = s, .value =
//   1}); list.End(kClearPending);
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace rig {

class ControlList {
 public:
  static constexpr uint32_t kComputeDone = 0x20000, kVertexDone = 0x4, kPixelDone = 0x400;
  /// `END` bits.
  static constexpr uint32_t kClearPending = 1u << 30, kLeaveQueue = 1u << 31;

  /// A memory range that the work's start asks the GPU to track.
  struct Range {
    uint64_t address = 0;
    uint32_t size = 0;
    uint8_t kind = 0;
    uint16_t shift = 0;
  };
  struct ComputeStart {
    uint64_t registers = 0;  ///< Six u64 for the compute unit's register block.
    uint64_t rows = 0;       ///< The compute state record's sub-queue rows.
    uint64_t context = 0;    ///< The work channel.
    uint64_t resume = 0;     ///< A u32 that is non-zero when the work resumes.
    uint32_t trace = 0;
    uint32_t owner = 0;              ///< The kick word's high operand.
    std::vector<Range> ranges = {};  ///< At most sixteen.
  };
  struct VertexStart {
    uint64_t block_a = 0;     ///< Eleven u32 for the vertex unit; the first is its work amount.
    uint64_t block_b = 0;     ///< Twenty-two u64.
    uint64_t descriptor = 0;  ///< The vertex buffer descriptor, 44 bytes.
    uint64_t rows = 0;
    uint64_t context = 0;
    uint64_t resume = 0;
    uint32_t buffer = 127;  ///< Parameter-buffer index; 127 for none.
  };
  struct VertexFinish {
    uint64_t result = 0;   ///< 24 bytes.
    uint64_t counter = 0;  ///< Its u32 at 16 counts finished work.
    uint64_t rows = 0;
    uint64_t context = 0;
    uint64_t resume = 0;
    uint64_t stamp = 0;
    uint32_t value = 0;
    /// Where the list goes on when the work stopped part-way, from this command.
    int32_t skip = 0;
  };
  struct PixelStart {
    uint64_t block_a = 0;     ///< Sixteen u32 for the pixel unit; the first is its work amount.
    uint64_t block_b = 0;     ///< Forty-two u64.
    uint64_t descriptor = 0;  ///< The pixel buffer descriptor, 32 bytes.
    uint64_t rows = 0;        ///< The pixel state record's 32-byte sub-queue rows.
    uint64_t reload_a = 0;    ///< u32 records; non-zero asks for a reload.
    uint64_t reload_b = 0;
    uint64_t kicked = 0;  ///< A u32 that is non-zero once the work was kicked.
    uint64_t context = 0;
    uint64_t command = 0;  ///< The pixel command record, for the reload program.
    uint32_t owner = 0;    ///< The kick word's high operand.
    uint32_t buffer = 127;
    uint32_t trace = 0;
    uint64_t resume = 0;
    uint64_t level = 0;  ///< The buffer-level record, 24 bytes.
    std::vector<Range> ranges = {};
  };
  struct PixelFinish {
    uint32_t trace = 0;
    uint64_t stamp = 0;
    uint32_t value = 0;
    uint64_t counter = 0;  ///< Its first u32 counts finished work.
    uint64_t rows = 0;
    uint64_t store = 0;  ///< A u32 that is non-zero while a store is pending.
    uint64_t kind = 0;   ///< A u32: 1 when the work is a partial render's.
    uint64_t context = 0;
    uint64_t command = 0;  ///< The pixel command record.
    uint64_t resume = 0;
    std::array<uint64_t, 4> events = {};
    int32_t skip = 0;
  };
  struct ComputeFinish {
    uint64_t rows = 0;
    uint64_t context = 0;
    uint64_t resume = 0;
    uint64_t stamp = 0;  ///< Where the stamp value goes when the work is done.
    uint32_t value = 0;
    uint32_t trace = 0;
    /// Where the list goes on when the work stopped part-way, from this command.
    int32_t skip = 0;
    /// The completion events that the work counts when it is done: bit n of word n / 64.
    std::array<uint64_t, 4> events = {};
  };

  /// `TIMESTAMP`: the begin form names where the unit's work counter deltas go.
  void TimestampBegin(uint64_t accumulator);
  void TimestampEnd();
  struct Mark {
    uint32_t data_master = 0;  ///< 0 vertex, 1 pixel, 2 compute.
    uint32_t identifier = 0;
    uint32_t tag = 0;
    uint64_t work = 0;  ///< The work command.
  };

  /// `WORK_MARK`: the begin and end of a piece of work, for counter sampling.
  void WorkMark(const Mark& mark, bool begin);
  void StartVertex(const VertexStart& start);
  void FinishVertex(const VertexFinish& finish);
  void StartPixel(const PixelStart& start);
  void FinishPixel(const PixelFinish& finish);
  void StartCompute(const ComputeStart& start);
  void WaitEvent(uint32_t event) { Word(1 | event << 6); }
  /// The distance from the command at `to` back to `from`, for a finish's skip.
  static int32_t Back(size_t from, size_t to) { return static_cast<int32_t>(from - to); }
  void FinishCompute(const ComputeFinish& finish);
  void End(uint32_t bits) { Word(23 | bits); }
  void Word(uint32_t word);

  std::span<const std::byte> bytes() const { return bytes_; }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

 private:
  /// A command of `size` bytes with its word; operands are placed with `Put`.
  size_t Begin(uint32_t word, uint32_t size);
  void Put32(size_t command, uint32_t offset, uint32_t value);
  void Put64(size_t command, uint32_t offset, uint64_t value);
  /// A command given as its record, with its word.
  template <typename Record>
  void Append(uint32_t word, Record record);

  std::vector<std::byte> bytes_;
};

}  // namespace rig
