// Board 174 with the 3A test image, driven in lock step over "IO" (wire.h), for the scenarios
// and the benchmarks: Frame() sends a frame's statistics block and the sensor's report and
// answers what the filters posted, Setter() runs one public setter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "q6isp/filters/Algorithm/3A/tests/wire.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"

namespace test3a {

class LockStepHost {
 public:
  explicit LockStepHost(rig::Board& board) : camera(board, "q6isp_3a_test_image") {}

  /// The statistics block lies here in host memory, as the statistics DMA leaves it.
  static constexpr uint32_t kStatisticsCapacity = 64 * 1024;

  /// Boots the image and waits until its filters are up.
  void Boot() {
    camera.Boot();
    host.AwaitLog(kReady);
    statistics_ = host.memory().Allocate(kStatisticsCapacity);
  }

  /// Sends FRAME for `channel` with `block` as the statistics and answers what was posted.
  std::unique_ptr<FrameMessage> Frame(uint32_t channel, std::span<const std::byte> block,
                                      const SensorReport& report, uint32_t filters = 3,
                                      uint32_t master = kNoMaster) {
    host.memory().WriteBytes(statistics_, block);
    auto message = std::make_unique<FrameMessage>();
    message->request.channel = channel;
    message->request.statisticsLength = static_cast<uint32_t>(block.size());
    message->request.statisticsAddress = statistics_;
    message->request.masterChannel = master;
    message->request.filters = filters;
    message->request.report = report;
    return Exchange(kFrame, std::move(message));
  }

  /// Sends FRAME with a statistics block that the host never lent.
  std::unique_ptr<FrameMessage> FrameAt(uint64_t address, uint32_t length, uint32_t channel) {
    auto message = std::make_unique<FrameMessage>();
    message->request.channel = channel;
    message->request.statisticsLength = length;
    message->request.statisticsAddress = address;
    message->request.masterChannel = kNoMaster;
    message->request.filters = 3;
    return Exchange(kFrame, std::move(message));
  }

  /// Runs the public setter `code` of `filter` on `channel` with the host's arguments.
  std::unique_ptr<SetterMessage> Setter(Filter filter, uint32_t code, uint32_t channel,
                                        std::initializer_list<uint32_t> arguments, uint32_t now = 1,
                                        SetterKind kind = SetterKind::kCommand) {
    return Setter(filter, code, channel, std::span(arguments.begin(), arguments.size()), now, kind);
  }
  /// The same with a record of the host's as the argument words.
  template <typename Record>
    requires(!std::is_integral_v<Record>)
  std::unique_ptr<SetterMessage> SetterWith(Filter filter, uint32_t code, uint32_t channel,
                                            const Record& record, uint32_t now = 1) {
    std::vector<uint32_t> words((sizeof(Record) + 3) / 4);
    std::memcpy(words.data(), &record, sizeof(Record));
    return Setter(filter, code, channel, std::span<const uint32_t>(words), now);
  }
  std::unique_ptr<SetterMessage> Setter(Filter filter, uint32_t code, uint32_t channel,
                                        std::span<const uint32_t> arguments, uint32_t now = 1,
                                        SetterKind kind = SetterKind::kCommand) {
    auto message = std::make_unique<SetterMessage>();
    message->request.filter = static_cast<uint32_t>(filter);
    message->request.kind = static_cast<uint32_t>(kind);
    message->request.code = code;
    message->request.channel = channel;
    message->request.now = now;
    message->request.count = static_cast<uint32_t>(std::min(arguments.size(), kSetterWords));
    for (size_t i = 0; i < message->request.count; ++i)
      message->request.arguments[i] = arguments[i];
    return Exchange(kSetter, std::move(message));
  }

  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera;
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};

 private:
  template <typename Message>
  std::unique_ptr<Message> Exchange(uint16_t id, std::unique_ptr<Message> message) {
    const std::vector<std::byte> bytes = client.Encode(id, *message);
    const rig::VrnHost::Reply reply = host.Call("IO", bytes, sizeof(Message));
    (void)base::Store(base::WritableBytesOf(*message), *base::Load<Message>(reply.record));
    return message;
  }

  uint32_t statistics_ = 0;
};

}  // namespace test3a
