#include "rig/hosts/vrn/debug_client.h"

#include <algorithm>
#include <cstring>

namespace rig {
namespace {

namespace wire = vrn::wire;
using Header = wire::sCDebugAgentCmdHdr;

/// Fills the room for text, so that a missing terminator shows.
constexpr std::byte kUnwritten{'?'};
constexpr auto kUnanswered = static_cast<wire::DebugStatus>(0xFFFF);

std::string TextOf(std::span<const std::byte> bytes) {
  const auto end = std::ranges::find(bytes, std::byte{0});
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(end - bytes.begin())};
}

DebugClient::Object ObjectOf(const wire::DebugObject& object) {
  return {object.handle, TextOf(base::BytesOf(object.name)), object.debug_level,
          object.child_count};
}

}  // namespace

DebugClient::Answer<std::vector<std::byte>> DebugClient::Exchange(Command command,
                                                                  std::span<const std::byte> record,
                                                                  uint32_t text_room) {
  const Header header{next_cookie_++, command, kUnanswered, verbose_};
  std::vector<std::byte> message(sizeof(header) + record.size() + text_room, kUnwritten);
  std::ranges::copy(record, std::ranges::copy(base::BytesOf(header), message.begin()).out);

  const VrnHost::Reply reply = host_.Call(wire::kDebugChannel, message, header.cookie);
  const Header answered = *base::Load<Header>(reply.record);
  if (answered.cookie != header.cookie || reply.slot.argument != header.cookie ||
      reply.slot.length != message.size()) {
    Fail("the debug agent changed what it should have returned as it was");
  }
  const auto fields = std::span(reply.record).subspan(sizeof(header));
  return {answered.status,
          {fields.begin(), fields.begin() + record.size()},
          TextOf(fields.subspan(record.size()))};
}

template <typename Record>
DebugClient::Answer<Record> DebugClient::Demand(Command command, const Record& record,
                                                uint32_t text_room) {
  Answer<Record> answer = Call(command, record, text_room);
  if (answer.status != Status::kDone) {
    Fail("debug command %d gave status %d", static_cast<int>(command),
         static_cast<int>(answer.status));
  }
  return answer;
}

DebugClient::Object DebugClient::Root() {
  return ObjectOf(Demand<wire::DebugObject>(Command::kRootGet).record);
}

DebugClient::Object DebugClient::Environment() {
  return ObjectOf(Demand<wire::DebugObject>(Command::kEnvironmentGet).record);
}

std::vector<DebugClient::Object> DebugClient::Children(uint32_t handle) {
  std::vector<Object> children;
  for (uint32_t index = 0;; ++index) {
    const auto answer = Demand(Command::kChildByIndex, wire::DebugChildByIndex{handle, index});
    if (answer.record.child.handle == 0) return children;
    children.push_back(ObjectOf(answer.record.child));
  }
}

std::optional<DebugClient::Object> DebugClient::Find(std::string_view name) {
  wire::DebugObjectByName request{};
  name.copy(request.name, sizeof(request.name));
  const auto [status, found, text] = Call(Command::kObjectByName, request);
  if (status != Status::kDone) return std::nullopt;
  return Object{found.handle, std::string(name), found.debug_level, found.child_count};
}

std::string DebugClient::Text(Command command) {
  return Demand(command, wire::DebugText{kTextSize}, kTextSize).text;
}

std::string DebugClient::Text(Command command, uint32_t handle) {
  return Demand(command, wire::DebugHandleText{handle, kTextSize}, kTextSize).text;
}

std::string DebugClient::Info(std::string_view name) {
  const std::optional<Object> object = Find(name);
  if (!object) Fail("the image has no object %s", std::string(name).c_str());
  return Text(Command::kObjectInfo, object->handle);
}

}  // namespace rig
