#include "rig/fuzz/camera_answers.h"

#include <chrono>

#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "rig/hosts/camera/camera_client.h"
#include "vrn/wire/channel.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

/// Past the image's wait for an answer: 500,000 ticks of 1 ms.
constexpr Duration kPastTheWait = 501s;
constexpr Duration kMostLate = 50ms;
/// Bends armed and not yet taken, at most: the rest wait for records to come.
constexpr size_t kMostArmed = 8;
/// Of the back channel's properties: power control.
constexpr uint32_t kPowerControlProperty = 0x1601;
/// A remote-procedure id other than 1, which starts the check.
constexpr uint32_t kCheckedProcedure = 2;

}  // namespace

CameraAnswers::CameraAnswers(CameraBoard& camera) : camera_(camera) {
  camera_.host().ServeWhenOpen(vrn::wire::kNotificationChannel,
                               [this](const Slot& request) { return Serve(request); });
}

void CameraAnswers::Bend(Mutator& m, CommandSender& sender) {
  // One in 64 is lost; the rest share the other faces.
  Kind kind = Kind::kLost;
  if (!m.OneIn(64)) kind = static_cast<Kind>(m.Below(static_cast<uint64_t>(Kind::kLost)));
  if (armed_.size() < kMostArmed) armed_.push_back({kind, m.Below(uint64_t{1} << 32)});
  CameraClient client(camera_.host());
  switch (m.Below(3)) {
    case 0:
      sender.Send(
          m, client.Encode(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = kCheckedProcedure}),
          CommandSender::Bend::kNothing);
      break;
    case 1: {
      sCIspCmdChProperty write{};
      write.head.channel = CameraClient::ChannelWord(0);
      write.property = kPowerControlProperty;
      write.value = static_cast<uint32_t>(m.Below(2));
      sender.Send(m, client.Encode(CISP_CMD_CH_PROPERTY_WRITE, write),
                  CommandSender::Bend::kNothing);
      break;
    }
    default:
      break;  // The next record, a trace batch or a memory-cache request, takes it.
  }
}

Duration CameraAnswers::held() const {
  const Time now = camera_.board().now();
  return held_until_ > now ? held_until_ - now + 1ms : Duration::zero();
}

std::optional<Slot> CameraAnswers::Serve(const Slot& request) {
  Board& board = camera_.board();
  if (serving_ != request) {
    serving_ = request;
    taken_.reset();
    if (!armed_.empty()) {
      taken_ = armed_.front();
      armed_.pop_front();
    }
    const auto id =
        camera_.memory().Read<base::Le<uint16_t>>(request.address + offsetof(CommandHeader, id));
    if (taken_ && (taken_->kind == Kind::kLate || taken_->kind == Kind::kLost)) {
      const Duration late =
          taken_->kind == Kind::kLost ? kPastTheWait : Duration(taken_->value % kMostLate.count());
      camera_.back_channel().AnswerLate(id, late);
      held_until_ = std::max(held_until_, board.now() + late);
    }
  }
  std::optional<Slot> answer = camera_.back_channel().Serve(request);
  if (!answer) return answer;
  if (taken_) Spoil(*taken_, *answer);
  serving_.reset();
  return answer;
}

void CameraAnswers::Spoil(const Armed& armed, Slot& answer) {
  HostMemory& memory = camera_.memory();
  const uint32_t record = answer.address;
  const auto id = memory.Read<base::Le<uint16_t>>(record + offsetof(CommandHeader, id));
  const bool cache = id == CISP_CMD_MCACHE_REQUEST || id == CISP_CMD_MCACHE_UPDATE;
  Mutator m(armed.value);
  switch (armed.kind) {
    case Kind::kStatus:
      memory.Write(record + offsetof(CommandHeader, status),
                   base::Le<uint16_t>(static_cast<uint16_t>(m.MutateWord(0, 16))));
      break;
    case Kind::kGranted:
      if (cache) {
        const auto granted =
            memory.Read<base::Le<uint32_t>>(record + offsetof(sMCacheRequest, granted));
        memory.Write(record + offsetof(sMCacheRequest, granted),
                     base::Le<uint32_t>(static_cast<uint32_t>(m.MutateWord(granted, 32))));
      }
      break;
    case Kind::kDataStreams:
      if (id == CISP_CMD_MCACHE_REQUEST) {
        memory.Write(record + offsetof(sMCacheRequest, data_stream_count),
                     base::Le<uint32_t>(static_cast<uint32_t>(m.MutateWord(1, 32))));
      }
      break;
    case Kind::kAddress:
      // The two low bits are the slot's ownership flags, which the channel sets.
      answer.address = static_cast<uint32_t>(m.MutateAddress(answer.address, answer.length)) &
                       ~vrn::wire::slot_flags::kAll;
      break;
    case Kind::kLate:
    case Kind::kLost:
      break;
  }
}

}  // namespace rig
