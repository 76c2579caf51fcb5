// Twelve clients of both codecs at once, through the host's protocol on the encoder's model.
// Each client's stream must be byte for byte the one it gets alone, a thirteenth client is
// refused, and a FLUSH, STOP or CONFIG for one client while all of them have frames in flight
// ends every ENCODE once and leaves the other clients' streams as they were.
#include <algorithm>
#include <memory>

#include "rig/hosts/cendro2/avc_stream.h"
#include "rig/hosts/cendro2/encoder_board.h"
#include "rig/hosts/cendro2/encoder_client.h"
#include "rig/hosts/cendro2/hevc_stream.h"
#include "rig/hosts/cendro2/test_picture.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
namespace wire = cendro::wire;
using rig::AvcStream;
using rig::EncoderClient;
using rig::HevcStream;

constexpr unsigned kClients = 12;
constexpr uint32_t kFirstId = 0x60;
constexpr uint32_t kFirmwareDecides = 5;
/// Frames a client sends before the host waits for them; fewer than the firmware holds.
constexpr uint32_t kBatch = 4;

/// One client's host side: its buffers, its source and the stream collected so far.
class Member {
 public:
  Member(rig::HostMemory& memory, unsigned index)
      : id_(kFirstId + index), codec_(index % 2 == 0 ? wire::kCodecH264 : wire::kCodecHevc) {
    // Sizes differ from client to client, so a mix-up of buffers shows.
    if (codec_ == wire::kCodecH264) {
      avc_ = std::make_unique<AvcStream>(
          memory, AvcStream::Settings{.width = 64 + 16 * (index / 2 % 3), .height = 48});
      width_ = avc_->settings().width;
      height_ = avc_->settings().height;
    } else {
      hevc_ = std::make_unique<HevcStream>(
          memory, HevcStream::Settings{.width = 64 + 32 * (index / 2 % 2), .height = 64});
      width_ = hevc_->settings().width;
      height_ = hevc_->settings().height;
    }
  }

  uint32_t id() const { return id_; }
  uint32_t codec() const { return codec_; }
  std::vector<std::byte> VideoParameters() const {
    return avc_ ? avc_->VideoParameters() : hevc_->VideoParameters();
  }
  uint32_t Send(EncoderClient& client, uint32_t n) {
    const std::vector<uint8_t> picture = rig::MovingBox(width_, height_, n + id_);
    source_.insert(source_.end(), picture.begin(), picture.end());
    return client.Encode(
        id_, codec_,
        avc_ ? avc_->EncodeRecord(n, picture, kFirmwareDecides) : hevc_->EncodeRecord(n, picture));
  }
  void Collect(uint32_t area) { avc_ ? avc_->Collect(area) : hevc_->Collect(area); }
  std::vector<uint8_t> Stream() const { return avc_ ? avc_->Stream() : hevc_->Stream(); }
  bool DecodesExactly() const {
    const auto codec = avc_ ? rig::ffmpeg::Codec::kH264 : rig::ffmpeg::Codec::kHevc;
    return rig::ffmpeg::Decode(codec, Stream()) == source_;
  }

 private:
  uint32_t id_, codec_;
  uint32_t width_ = 0, height_ = 0;
  std::unique_ptr<AvcStream> avc_;
  std::unique_ptr<HevcStream> hevc_;
  std::vector<uint8_t> source_;
};

class TwelveClients : public rig::Scenario {
 protected:
  void SetUp() override {
    image.Boot();
    client.emplace(image.host());
  }

  wire::ConfigCommand Configuration() const {
    wire::ConfigCommand config{};
    config.mcpu = 1;
    config.pipe_transcode_overlap = 1;
    config.lrme_overlap = 1;
    return config;
  }

  /// Makes a client known (the very first by CONFIG) and gives it its parameters.
  void Join(Member& member) {
    const size_t before = client->completions().size();
    if (!configured_) {
      client->Config(member.id(), member.codec(), Configuration());
      configured_ = true;
    } else {
      client->Send(wire::CCENDRO_CMD_START, member.id(), member.codec());
    }
    client->Init(member.id(), member.codec(), member.VideoParameters());
    client->AwaitCompletions(before + 2);
    ASSERT_EQ(client->completions().back().code, wire::kInitDone);
    ASSERT_EQ(client->completions().back().status, wire::kDone);
  }

  void Leave(const Member& member) {
    const uint32_t stop = client->Send(wire::CCENDRO_CMD_STOP, member.id(), member.codec());
    board.RunFor(50ms);
    ASSERT_EQ(client->For(stop).size(), 1u);
  }

  /// Frames [first, first + kBatch) of every member, interleaved; waits for all of them.
  void EncodeBatch(std::span<Member* const> members, uint32_t first) {
    std::vector<std::pair<Member*, uint32_t>> sent;
    const size_t before = client->completions().size();
    for (uint32_t n = first; n < first + kBatch; ++n)
      for (Member* const member : members) sent.emplace_back(member, member->Send(*client, n));
    client->AwaitCompletions(before + sent.size(), 5s);
    for (const auto& [member, plane] : sent) CollectOnce(*member, plane);
  }

  /// The one completion of an ENCODE, which must have succeeded; its frame joins the stream.
  void CollectOnce(Member& member, uint32_t plane) {
    const auto answers = client->For(plane);
    ASSERT_EQ(answers.size(), 1u) << "client " << member.id() << " plane " << plane;
    ASSERT_EQ(answers[0].code, wire::kEncodeDone);
    ASSERT_EQ(answers[0].status, wire::kDone) << "client " << member.id();
    member.Collect(client->AreaOf(plane));
  }

  std::vector<std::unique_ptr<Member>> NewMembers() {
    std::vector<std::unique_ptr<Member>> members;
    for (unsigned i = 0; i < kClients; ++i)
      members.push_back(std::make_unique<Member>(image.memory(), i));
    return members;
  }

  /// Each client's stream of `frames` frames when it is the only one.
  std::vector<std::vector<uint8_t>> SoloStreams(uint32_t frames) {
    std::vector<std::vector<uint8_t>> streams;
    for (const auto& member : NewMembers()) {
      Join(*member);
      Member* const alone[] = {member.get()};
      for (uint32_t n = 0; n < frames; n += kBatch) EncodeBatch(alone, n);
      Leave(*member);
      streams.push_back(member->Stream());
    }
    return streams;
  }

  rig::EncoderBoard image{board};
  std::optional<EncoderClient> client;
  bool configured_ = false;
};

TEST_F(TwelveClients, EachStreamIsItsSoloStreamAndAThirteenthIsRefused) {
  const std::vector<std::vector<uint8_t>> solo = SoloStreams(2 * kBatch);
  auto owned = NewMembers();
  std::vector<Member*> members;
  for (const auto& member : owned) {
    Join(*member);
    members.push_back(member.get());
  }
  const uint32_t refused =
      client->Send(wire::CCENDRO_CMD_START, kFirstId + kClients, wire::kCodecH264);
  board.RunFor(20ms);
  ASSERT_EQ(client->For(refused).size(), 1u);
  EXPECT_EQ(client->For(refused)[0].status, wire::kFailed);

  EncodeBatch(members, 0);
  EncodeBatch(members, kBatch);
  for (unsigned i = 0; i < kClients; ++i) {
    EXPECT_TRUE(members[i]->Stream() == solo[i]) << "client " << members[i]->id();
    EXPECT_TRUE(members[i]->DecodesExactly()) << "client " << members[i]->id();
  }
}

TEST_F(TwelveClients, FlushStopAndConfigInMidFlightEndEveryFrameOnceAndHarmNoOther) {
  const std::vector<std::vector<uint8_t>> solo = SoloStreams(3 * kBatch);
  auto owned = NewMembers();
  std::vector<Member*> members;
  for (const auto& member : owned) {
    Join(*member);
    members.push_back(member.get());
  }
  EncodeBatch(members, 0);

  // Every client has frames queued and in flight when three of them are told something else.
  constexpr unsigned kFlushed = 1, kStopped = 2, kReconfigured = 4;
  std::vector<std::vector<uint32_t>> planes(kClients);
  for (uint32_t n = kBatch; n < 2 * kBatch; ++n)
    for (unsigned i = 0; i < kClients; ++i) planes[i].push_back(members[i]->Send(*client, n));
  const Member &flushed = *members[kFlushed], &stopped = *members[kStopped],
               &reconfigured = *members[kReconfigured];
  const uint32_t flush = client->Send(wire::CCENDRO_CMD_FLUSH, flushed.id(), flushed.codec());
  const uint32_t stop = client->Send(wire::CCENDRO_CMD_STOP, stopped.id(), stopped.codec());
  const uint32_t config = client->Config(reconfigured.id(), reconfigured.codec(), Configuration());
  board.RunFor(500ms);

  for (const auto& [plane, code] :
       {std::pair{flush, wire::kFlushDone}, std::pair{stop, wire::kStopDone},
        std::pair{config, wire::kConfigDone}}) {
    const auto answers = client->For(plane);
    ASSERT_EQ(answers.size(), 1u) << "plane " << plane;
    EXPECT_EQ(answers[0].code, code);
    EXPECT_EQ(answers[0].status, wire::kDone);
  }
  for (unsigned i = 0; i < kClients; ++i) {
    for (const uint32_t plane : planes[i]) {
      const auto answers = client->For(plane);
      ASSERT_EQ(answers.size(), 1u) << "client " << members[i]->id() << " plane " << plane;
      EXPECT_EQ(answers[0].code, wire::kEncodeDone);
    }
    if (i == kFlushed || i == kStopped) continue;
    for (const uint32_t plane : planes[i]) CollectOnce(*members[i], plane);
  }

  // The others go on as if nothing had happened.
  std::vector<Member*> others;
  for (unsigned i = 0; i < kClients; ++i)
    if (i != kFlushed && i != kStopped) others.push_back(members[i]);
  EncodeBatch(others, 2 * kBatch);
  for (unsigned i = 0; i < kClients; ++i) {
    if (i == kFlushed || i == kStopped) continue;
    EXPECT_TRUE(members[i]->Stream() == solo[i]) << "client " << members[i]->id();
  }
}

}  // namespace
