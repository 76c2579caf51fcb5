// The neural engine's image on its board, driven through its host's protocol: the fixture of its
// scenarios, with the host's commands and program P placed in host memory.
#pragma once

#include <cstring>
#include <functional>

#include "rig/hosts/ombrel/ombrel_board.h"
#include "rig/hosts/ombrel/program_image.h"
#include "rig/testing/scenario.h"

namespace ombrel_scenario {

using namespace rig::ombrel;

template <typename T>
std::span<const std::byte> Bytes(const T& record) {
  return std::as_bytes(std::span(&record, 1));
}

template <typename T>
T As(const rig::VrnHost::Reply& reply) {
  T record{};
  std::memcpy(&record, reply.record.data(), std::min(sizeof record, reply.record.size()));
  return record;
}

class OmbrelImage : public rig::Scenario {
 protected:
  void SetUp() override { ombrel.Boot(); }

  template <typename T>
  T Command(const T& record, uint32_t reply_length = sizeof(T)) {
    return As<T>(image.host().Call("IO", Bytes(record), reply_length));
  }

  static CommandHeader Header(uint16_t id) { return {.id = id}; }

  /// Places a copy of P in host memory, changed by `edit`, and loads it.
  sCBryxCmdProgramLoad Load(const std::function<void(PlacedProgram&)>& edit = {}) {
    const uint32_t base = image.memory().Allocate(64 * 1024);
    PlacedProgram placed = Place(ProgramP(), base);
    if (edit) edit(placed);
    image.memory().WriteBytes(base, placed.bytes);
    return Command(placed.load);
  }

  OmbrelBoard ombrel{board, "ombrelfw"};
  rig::MarloBoard& image = ombrel.image();
};

}  // namespace ombrel_scenario
