// The host's side of "aop-audio" for the scenarios: sub-packets, node properties and power
// requests, built as the host's driver builds them.
#pragma once

#include <cstring>
#include <vector>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/audio.h"

namespace rig {

inline constexpr uint32_t kAudioKey = 0x1000001D;  // Its row's index, on its own endpoint.

constexpr uint32_t Code(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

inline void Append(std::vector<std::byte>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const std::byte*>(data);
  out.insert(out.end(), bytes, bytes + size);
}
inline void AppendWord(std::vector<std::byte>& out, uint32_t word) {
  Append(out, &word, sizeof word);
}

class AudioHost {
 public:
  explicit AudioHost(AopHost& hub) : hub_(hub) {}

  AopHost::Reply Command(uint16_t opcode, const std::vector<std::byte>& in) {
    return hub_.Call("aop-audio", kAudioKey, opcode, in);
  }
  /// A sub-packet whose size field counts `payload`, or says `size` when given.
  AopHost::Reply Sub(uint32_t code, const std::vector<std::byte>& payload,
                     std::optional<uint32_t> size = {}) {
    return Command(spu::audio::command::kSubPacket, SubPacket(code, payload, size));
  }
  /// As Sub, with the reply in host memory: for replies of more than 228 bytes.
  AopHost::Reply SubShared(uint32_t code, const std::vector<std::byte>& payload,
                           uint32_t reply_size) {
    return hub_.CallShared("aop-audio", kAudioKey, spu::audio::command::kSubPacket,
                           SubPacket(code, payload, {}), reply_size);
  }
  AopHost::Reply GetNode(uint32_t node, uint32_t property) {
    std::vector<std::byte> payload;
    for (uint32_t word : {node, property, 0u}) AppendWord(payload, word);
    AopHost::Reply reply = Sub(spu::audio::sub_command::kDeviceGetProperty, payload);
    // The first word is the data's size: give the data alone.
    if (reply.status == 0 && reply.payload.size() >= 4) {
      const uint32_t n = U32(reply.payload);
      EXPECT_EQ(reply.payload.size(), n + 4);
      reply.payload.erase(reply.payload.begin(), reply.payload.begin() + 4);
    }
    return reply;
  }
  uint32_t GetNode32(uint32_t node, uint32_t property) {
    const AopHost::Reply reply = GetNode(node, property);
    EXPECT_EQ(reply.status, 0u);
    return U32(reply.payload);
  }
  uint32_t SetNode(uint32_t node, uint32_t property, const void* data, uint32_t size) {
    std::vector<std::byte> payload;
    for (uint32_t word : {node, property, size}) AppendWord(payload, word);
    Append(payload, data, size);
    return Sub(spu::audio::sub_command::kDeviceSetProperty, payload).status;
  }
  uint32_t PowerRequest(uint32_t chain, uint32_t state, uint64_t completion = 0) {
    spu::audio::ClientPowerRequest request{};
    request.target = chain;
    request.client = 1;
    request.state = state;
    request.completion = completion;
    std::vector<std::byte> in;
    Append(in, &request, sizeof request);
    return Command(spu::audio::command::kClientPowerRequest, in).status;
  }

 private:
  /// A sub-packet whose size field counts `payload`, or says `size` when given.
  static std::vector<std::byte> SubPacket(uint32_t code, const std::vector<std::byte>& payload,
                                          std::optional<uint32_t> size) {
    spu::audio::SubPacket head{};
    head.code = code;
    head.size = size.value_or(static_cast<uint32_t>(sizeof head + payload.size()));
    std::vector<std::byte> in;
    Append(in, &head, sizeof head);
    in.insert(in.end(), payload.begin(), payload.end());
    return in;
  }

  AopHost& hub_;
};

/// The hub booted with the test board's audio graph.
class AudioScenario : public Scenario {
 protected:
  /// Another image with the test board's audio graph may be named.
  explicit AudioScenario(const char* image = "aopfw_audio_rig")
      : aop{board, {.imu = true, .image = image}} {}
  void SetUp() override {
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }
  AopHost& hub() { return aop.hub(); }

  AopBoard aop;
  AudioHost audio{aop.hub()};
};

}  // namespace rig
