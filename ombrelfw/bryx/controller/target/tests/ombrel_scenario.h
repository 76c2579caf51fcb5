// The neural engine's image on its board, driven through its host's protocol: the fixture of its
// scenarios, with the host's commands and program P placed in host memory.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "ombrelfw/wire/back_channel.h"
#include "rig/hosts/ombrel/ombrel_board.h"
#include "rig/hosts/ombrel/program_image.h"
#include "rig/testing/scenario.h"

namespace ombrel_scenario {

using namespace rig::ombrel;
using namespace std::chrono_literals;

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
  /// An engine of identity word `identity`.
  explicit OmbrelImage(uint32_t identity = Engine::kSwitchingDomains) : identity_(identity) {}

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

  const uint32_t identity_;
  OmbrelBoard ombrel{board, "ombrelfw", identity_};
  rig::MarloBoard& image = ombrel.image();
};

/// Events of one call, in order.
inline std::vector<::ombrel::wire::ProgramEventKind> EventsOf(
    const std::vector<::ombrel::wire::ProgramEvent>& events, uint64_t uuid) {
  std::vector<::ombrel::wire::ProgramEventKind> found;
  for (const auto& event : events) {
    if (event.uuid == uuid) found.push_back(event.event);
  }
  return found;
}

/// Program P loaded and called through the host's commands.
class ProgramCalls : public OmbrelImage {
 protected:
  using OmbrelImage::OmbrelImage;

  struct Buffers {
    uint32_t input, output;
  };

  uint32_t LoadP() {
    const sCBryxCmdProgramLoad loaded = Load();
    EXPECT_EQ(loaded.header.status, Status::kDone);
    return loaded.mode;
  }

  uint32_t CreateProcess(uint32_t program) {
    sCBryxCmdCreateProcess create{.header = Header(CBRYX_CMD_CREATE_PROCESS), .programId = program};
    create = Command(create);
    EXPECT_EQ(create.header.status, Status::kDone);
    return create.processId;
  }

  Status Terminate(uint32_t program, uint32_t process) {
    const sCBryxCmdTerminateProcess terminate{
        .header = Header(CBRYX_CMD_TERMINATE_PROCESS), .programId = program, .processId = process};
    return Command(terminate).header.status;
  }

  Status Unload(uint32_t program) {
    return Command(sCBryxCmdWord{.header = Header(CBRYX_CMD_UNLOAD_PROGRAM), .value = program})
        .header.status;
  }

  /// An input of `seed`'s pattern and an output that holds none of it yet.
  Buffers Place(uint8_t seed) {
    const Buffers buffers{image.memory().Allocate(p::kIoSize), image.memory().Allocate(p::kIoSize)};
    std::vector<std::byte> input(p::kIoSize);
    for (size_t i = 0; i < input.size(); ++i) input[i] = std::byte(seed + i * 13);
    image.memory().WriteBytes(buffers.input, input);
    image.memory().WriteBytes(buffers.output, std::vector<std::byte>(p::kIoSize));
    return buffers;
  }

  Status Property(uint32_t id, uint32_t value) {
    const sCBryxCmdProperty property{
        .header = Header(CBRYX_CMD_CH_PROPERTY_WRITE), .id = id, .value = value};
    return Command(property).header.status;
  }

  Status Call(const sCBryxCmdProcedureCall& call) {
    const auto reply = image.host().Call("IO", Bytes(call).first(ProcedureCallSize(2)), 0);
    return As<CommandHeader>(reply).status;
  }

  /// The program events that the host has received, in order.
  std::vector<::ombrel::wire::ProgramEvent> Events() {
    std::vector<::ombrel::wire::ProgramEvent> events;
    for (const auto* record : ombrel.back_channel().RecordsOf(CBRYX_CMD_PROGRAM_EVENT)) {
      ::ombrel::wire::ProgramEvent event{};
      std::memcpy(&event, record->bytes.data(), sizeof event);
      events.push_back(event);
    }
    return events;
  }

  void AwaitEvents(size_t count, rig::Duration timeout = 1s) {
    board.RunUntil([&] { return Events().size() >= count; }, timeout, "program events");
  }

  /// Whether each byte of the output is the input's XOR P's weights.
  bool OutputIsRight(const Buffers& buffers) {
    const std::vector<std::byte> weights = ProgramP().kernel;
    const auto input = image.memory().Bytes(buffers.input, p::kIoSize);
    const auto output = image.memory().Bytes(buffers.output, p::kIoSize);
    for (size_t i = 0; i < p::kIoSize; ++i) {
      if (output[i] != (input[i] ^ weights[i])) return false;
    }
    return true;
  }
};

}  // namespace ombrel_scenario
