#include "q6isp/filters/Algorithm/3A/tests/test_controller.h"

#include "base/wire.h"
#include "q6isp/filters/Algorithm/3A/tests/capture_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/command_stand_in.h"
#include "q6isp/filters/Algorithm/3A/tests/wire.h"
#include "vrn/core/CLogger.h"

namespace test3a {

namespace {

using q6isp::wire::Status;

/// The whole record, or null when the host's record is shorter than the protocol's.
template <typename Message>
Message* MessageIn(std::span<std::byte> bytes) {
  // A SETTER needs 8 + 536 + 520 = 1,064 bytes; with 1,063 the caller gets null and the status
  // stays kFailed.
  return bytes.size() < sizeof(Message) ? nullptr : base::View<Message>(bytes);
}

}  // namespace

TestController::TestController(CObject* parent, CaptureStandIn& capture, CommandStandIn& commands)
    : CController("3ATest", parent, kPriority, /*internal_first=*/false,
                  vrn::ChannelRef::Named("IO")),
      capture_(capture),
      commands_(commands) {
  // Comes last, since the new task may enter CmdProcessor, which uses both references.
  Spawn(kStackSize);
}

int TestController::CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) {
  const auto header = base::Load<CommandHeader>(command.bytes);
  if (!header) {
    reply_length = 0;
    return 0;
  }
  Status status = Status::kFailed;
  switch (header->id) {
    case kFrame:
      if (auto* frame = MessageIn<FrameMessage>(command.bytes)) {
        const FrameRequest request = frame->request;
        capture_.Frame(request, frame->answer);
        status = Status::kDone;
      }
      break;
    case kSetter:
      if (auto* setter = MessageIn<SetterMessage>(command.bytes)) {
        const SetterRequest request = setter->request;
        commands_.Run(request, setter->answer);
        status = Status::kDone;
      }
      break;
    default:
      CLogger::Log("3ATest: no request %u\n", static_cast<unsigned>(header->id));
      break;
  }
  CommandHeader answered = *header;
  answered.status = status;
  (void)base::Store(command.bytes, answered);
  reply_length = static_cast<uint32_t>(command.bytes.size());
  return 0;
}

}  // namespace test3a
