// SYNTHETIC: the board's built-in programs (neural_engine_programs.h). Versions are those that
// the engine's version table gives; the buffers of programs 9 to 13 are this board's own.
#include "rig/hosts/camera/neural_engine_programs.h"

namespace rig::neural_engine {
namespace {

constexpr BufferSpec In(uint32_t size) { return {Kind::kInput, size}; }
constexpr BufferSpec Out(uint32_t size) { return {Kind::kOutput, size}; }
constexpr BufferSpec Scratch(uint32_t size) { return {Kind::kScratch, size}; }

struct Row {
  uint32_t id;
  ProgramIds ids;
  Description description;
};

/// In the order in which program set-up adds them; program and process ids count from there.
constexpr Row kRows[] = {
    {0, {1, 0x101}, {.version = 0x020D'0000, .procedures = 1}},
    {2, {2, 0x102}, {.version = 0x020A'0000, .procedures = 1}},
    {3, {3, 0x103}, {.version = 0x010A'0000, .procedures = 1}},
    {8, {4, 0x104}, {.version = 0x0102'0000, .procedures = 1}},
    {9,
     {5, 0x105},
     {.version = 0x0108'0700,
      .procedures = 1,
      .count = 3,
      .buffers = {Scratch(262'144), In(1'089'536), Out(2'150'784)}}},
    {13,
     {6, 0x106},
     {.version = 0x0104'0000,
      .procedures = 1,
      .count = 3,
      .buffers = {Scratch(65'536), In(1'089'536), Out(7'168)}}},
    {10,
     {7, 0x107},
     {.version = 0x0103'0700,
      .procedures = 10,
      .count = 3,
      .buffers = {Scratch(262'144), In(163'840), Out(163'840)}}},
    {11,
     {8, 0x108},
     {.version = 0x0103'0700,
      .procedures = 10,
      .count = 4,
      .buffers = {Scratch(524'288), In(163'840), In(655'360), Out(10'880)}}},
    {12,
     {9, 0x109},
     {.version = 0x0101'0703,
      .procedures = 10,
      .count = 3,
      .buffers = {Scratch(65'536), In(655'360), Out(104'704)}}},
};

constexpr const Row* Find(uint32_t id) {
  for (const Row& row : kRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

constexpr Description kNoProgram{};

}  // namespace

const Description& BuiltIn(uint32_t id) {
  const Row* row = Find(id);
  return row != nullptr ? row->description : kNoProgram;
}

ProgramIds IdsOf(uint32_t id) {
  const Row* row = Find(id);
  return row != nullptr ? row->ids : ProgramIds{0xFFFF'FFFF, 0xFFFF'FFFF};
}

}  // namespace rig::neural_engine
