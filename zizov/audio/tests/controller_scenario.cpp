// The controller's command set as the host drives it: sub-packets, node and controller
// properties, registers of the firmware asset, PCM asset loads and client power requests.
#include <cstdio>
#include <functional>
#include <string>

#include "zizov/audio/tests/audio_host.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

namespace sc = spu::audio::sub_command;
constexpr uint32_t kBadArgument = spu::kBadArgument;

std::vector<std::byte> Words(std::initializer_list<uint32_t> words) {
  std::vector<std::byte> out;
  for (uint32_t word : words) AppendWord(out, word);
  return out;
}

TEST_F(AudioScenario, SubPacketsAreCheckedAgainstWhatCame) {
  std::vector<std::byte> short_head(35);
  EXPECT_EQ(audio.Command(spu::audio::command::kSubPacket, short_head).status, kBadArgument);
  const AopHost::Reply ping = audio.Sub(sc::kPing, {});
  EXPECT_EQ(ping.status, 0u);
  EXPECT_TRUE(ping.payload.empty());
  EXPECT_EQ(audio.Sub(0xC3000008, {}).status, kBadArgument);
  // A size field beyond the bytes received, and a payload shorter than the sub-command needs.
  EXPECT_EQ(audio.Sub(sc::kGetDeviceId, Words({0}), 36 + 8).status, kBadArgument);
  EXPECT_EQ(audio.Sub(sc::kDeviceAttach, Words({Code("in0 ")})).status, kBadArgument);
  EXPECT_EQ(audio.Sub(sc::kDebug, Words({1})).status, kBadArgument);
  EXPECT_EQ(audio.Command(0x22, {}).status, spu::kUnsupported);
  EXPECT_EQ(audio.Command(spu::audio::command::kSignalPollet, Words({1})).status,
            spu::kUnsupported);
}

TEST_F(AudioScenario, RefusedRequestsLogTheirWholeCheckLines) {
  // Each refusal logs its failed check with its function, its own line and its status; the
  // system log keeps the first 79 characters. The pollet's handler has no haptics manager to
  // signal.
  struct Case {
    std::function<uint32_t()> request;
    uint32_t status;
    std::string head;
    std::string file;
  };
  const Case cases[] = {
      {[&] { return audio.Sub(sc::kDebug, {}).status; }, kBadArgument,
       R"x(exp "!(1 > inArgc)" fail, _commandDebug(), ln )x", "_commands.cpp"},
      {[&] { return hub().SetProperty("aop-audio", kAudioKey, 109, Words({0})).status; },
       0xE00002CFu,
       R"x(exp "!((property == ControllerProperties::kKestilInfoProperty))" fail, )x"
       R"(SetControllerProperty(), ln )",
       "AudioController.cpp"},
      {[&] { return audio.Command(spu::audio::command::kSignalPollet, Words({1})).status; },
       spu::kUnsupported,
       R"(ptr "hapticsMgr" is null, cant cont, _processCommandSignalPollet(), ln )",
       "_commands.cpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(c.request(), c.status);
    const std::string head = c.head.substr(0, 79);
    aop.host().syslog().AwaitLine(head);
    size_t seen = 0;
    for (const SyslogLine& line : aop.host().syslog().lines()) {
      if (!line.text.starts_with(head)) continue;
      ++seen;
      const std::string number = line.origin.substr(line.origin.rfind(':') + 1);
      char stat[16];
      std::snprintf(stat, sizeof stat, "%#x", c.status);
      EXPECT_EQ(line.text, (c.head + number + ", stat " + stat).substr(0, 79));
      EXPECT_TRUE(line.origin.ends_with(c.file + ":" + number)) << line.origin;
    }
    EXPECT_EQ(seen, 1u);
  }
}

TEST_F(AudioScenario, NodesAreFoundByOrdinalAndIdentifier) {
  // The test board lists eight objects, the microphone first.
  EXPECT_EQ(U32(audio.Sub(sc::kGetDeviceId, Words({0})).payload), Code("mic0"));
  EXPECT_EQ(U32(audio.Sub(sc::kGetDeviceId, Words({5})).payload), Code("lpai"));
  EXPECT_EQ(U32(audio.Sub(sc::kGetDeviceId, Words({8})).payload), 0xFFFFFFFFu);
  EXPECT_EQ(U32(hub().GetProperty("aop-audio", kAudioKey, 101).payload), 8u);
  EXPECT_EQ(U32(hub().GetProperty("aop-audio", kAudioKey, 100).payload), Code("cntl"));
  const AopHost::Reply managers = hub().GetProperty("aop-audio", kAudioKey, 108);
  ASSERT_GE(managers.payload.size(), 8u);
  EXPECT_EQ(U32(managers.payload), 1u);
  EXPECT_EQ(U32(managers.payload, 4), Code("lpai"));
  const AopHost::Reply version = hub().GetProperty("aop-audio", kAudioKey, 103);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(version.payload.data())), "14.5");
  EXPECT_EQ(version.payload.size(), 5u);
  // The Kestil record is only read into exactly its own size.
  EXPECT_EQ(hub().GetProperty("aop-audio", kAudioKey, 109).status, kBadArgument);
  EXPECT_EQ(hub().SetProperty("aop-audio", kAudioKey, 109, Words({0})).status, 0xE00002CFu);
}

TEST_F(AudioScenario, AttachAndDetachFollowTheNode) {
  const uint32_t in0 = Code("in0 ");
  EXPECT_EQ(audio.Sub(sc::kDeviceAttach, Words({in0, 7})).status, 0u);
  EXPECT_EQ(audio.GetNode32(in0, 3), 7u);
  EXPECT_EQ(audio.Sub(sc::kDeviceAttach, Words({in0, 8})).status, spu::kBusy);
  // Detach does not compare the client.
  EXPECT_EQ(audio.Sub(sc::kDeviceDetach, Words({in0, 9})).status, 0u);
  EXPECT_EQ(audio.Sub(sc::kDeviceDetach, Words({in0, 9})).status, spu::kNotPermitted);
  EXPECT_EQ(audio.Sub(sc::kDeviceAttach, Words({Code("mbx0"), 1})).status, spu::kNotPermitted);
  EXPECT_EQ(audio.Sub(sc::kDeviceAttach, Words({Code("none"), 1})).status, spu::kNoDevice);
}

TEST_F(AudioScenario, NodePropertiesReadAndWriteAsTheirDescriptorsSay) {
  const uint32_t mbx0 = Code("mbx0");
  EXPECT_EQ(audio.GetNode32(mbx0, 100), Code("idle"));
  EXPECT_EQ(audio.GetNode32(mbx0, 1), Code("mbox"));
  // An id never set reads as 0, and so does one read after the table is full.
  for (uint32_t id = 1000; id < 1100; ++id) ASSERT_EQ(audio.GetNode32(mbx0, id), 0u);
  // A chain's full table refuses a new id as any write it cannot take.
  const uint32_t lpai = Code("lpai");
  for (uint32_t id = 1000; id < 1100; ++id) ASSERT_EQ(audio.GetNode32(lpai, id), 0u);
  const uint32_t one = 1;
  EXPECT_EQ(audio.SetNode(lpai, 2000, &one, 4), kBadArgument);
  const AopHost::Reply format = audio.GetNode(mbx0, 107);
  ASSERT_EQ(format.payload.size(), 16u);
  EXPECT_EQ(U32(format.payload), Code("PCML"));
  EXPECT_EQ(U32(format.payload, 8), 4u);
  // A format with no channel would divide by zero on the data path.
  const uint32_t no_channels[] = {Code("PCML"), 16000, 0, 2};
  EXPECT_EQ(audio.SetNode(mbx0, 107, no_channels, 16), kBadArgument);
  // The data size must lie inside the packet; a value property takes 4 bytes only.
  std::vector<std::byte> payload = Words({mbx0, 500, 8, 1});
  EXPECT_EQ(audio.Sub(sc::kDeviceSetProperty, payload).status, kBadArgument);
  const uint32_t eight[] = {1, 2};
  EXPECT_EQ(audio.SetNode(mbx0, 500, eight, 8), kBadArgument);
  // The live block may not outgrow the record it is built in.
  const uint32_t too_big = 3585;
  EXPECT_EQ(audio.SetNode(mbx0, 200, &too_big, 4), kBadArgument);
  // The counts of the data path follow its links, whoever writes them.
  const uint32_t many = 1000;
  EXPECT_EQ(audio.SetNode(mbx0, 103, &many, 4), kBadArgument);
  EXPECT_EQ(audio.GetNode32(mbx0, 103), 1u);
  // Each link reads as a bus address, never as a firmware pointer.
  const AopHost::Reply links = audio.GetNode(Code("in0 "), 104);
  EXPECT_EQ(links.payload.size(), 3u * 8);
}

TEST_F(AudioScenario, NoPeerMayNameCodeToCall) {
  const uint64_t callback[2] = {0x4141414141414141, 0};
  EXPECT_EQ(hub().SetProperty("aop-audio", kAudioKey, 106, Bytes(callback)).status,
            spu::kNotPrivileged);
  EXPECT_EQ(audio.SetNode(Code("kesl"), 202, callback, 16), spu::kNotPrivileged);
  // Nor through a power request aimed at the data callback's client property.
  EXPECT_EQ(audio.PowerRequest(Code("kesl"), Code("runn")), spu::kNotPrivileged);
  // A completion in the host's power request is never called.
  EXPECT_EQ(audio.PowerRequest(Code("lpai"), Code("pwrd"), 0x4141414141414141), 0u);
  EXPECT_EQ(audio.GetNode32(Code("lpai"), 200), Code("pwrd"));
}

TEST_F(AudioScenario, OnlyANodeThatSupportsItListensForTheWakeHint) {
  const uint32_t in0 = Code("in0 ");
  const uint32_t zero = 0, one = 1;
  ASSERT_EQ(audio.SetNode(in0, 202, &zero, 4), 0u);
  EXPECT_EQ(audio.SetNode(in0, 203, &one, 4), spu::kUnsupported);
  EXPECT_EQ(audio.GetNode32(in0, 203), 0u);
  ASSERT_EQ(audio.SetNode(in0, 202, &one, 4), 0u);
  const uint32_t two_words[] = {1, 1};
  EXPECT_EQ(audio.SetNode(in0, 203, two_words, 8), kBadArgument);
  EXPECT_EQ(audio.SetNode(in0, 203, &one, 4), 0u);
  EXPECT_EQ(audio.SetNode(in0, 203, &one, 4), 0u);  // Registered once; a second write is no news.
  EXPECT_EQ(audio.GetNode32(in0, 203), 1u);
}

TEST_F(AudioScenario, FirmwareAssetRegistersCoverItsDataOnly) {
  const uint32_t tkfw = Code("tkfw");
  std::vector<uint32_t> image(32);
  uint32_t checksum = 0;
  for (uint32_t i = 0; i < image.size(); ++i) {
    image[i] = 0x01020304u * (i + 1);
    checksum ^= image[i];
  }
  ASSERT_EQ(audio.SetNode(tkfw, 200, image.data(), 128), 0u);
  EXPECT_EQ(audio.GetNode32(tkfw, 201), 65536u);
  EXPECT_EQ(audio.GetNode32(tkfw, 202), 128u);
  EXPECT_EQ(audio.GetNode32(tkfw, 203), checksum);
  EXPECT_EQ(audio.SetNode(tkfw, 203, &checksum, 4), 0xE00002CFu);
  EXPECT_EQ(audio.SetNode(tkfw, 199, &checksum, 4), 0u);

  auto access = [&](uint8_t address_size, uint8_t direction, uint32_t address, uint32_t size,
                    std::vector<std::byte> data = {}) {
    spu::audio::RegisterAccess record{};
    record.node = tkfw;
    record.address_size = address_size;
    record.direction = direction;
    std::vector<std::byte> payload;
    Append(payload, &record, sizeof record);
    Append(payload, &address, address_size < 4 ? address_size : 4);
    if (address_size == 8) AppendWord(payload, 0);
    AppendWord(payload, size);
    payload.insert(payload.end(), data.begin(), data.end());
    return audio.Sub(sc::kRegisterAccess, payload);
  };
  EXPECT_EQ(access(3, 0, 0, 4).status, spu::kUnsupported);
  EXPECT_EQ(access(4, 0, 124, 8).status, kBadArgument);
  const AopHost::Reply last = access(4, 0, 120, 8);
  ASSERT_EQ(last.status, 0u);
  EXPECT_EQ(U32(last.payload, 4), image[31]);
  EXPECT_EQ(access(4, 1, 0, 4, Bytes(uint32_t{0xCAFEF00D})).status, 0u);
  EXPECT_EQ(U32(access(4, 0, 0, 4).payload), 0xCAFEF00Du);
  // A write whose data did not come is refused.
  EXPECT_EQ(access(4, 1, 0, 8, Bytes(uint32_t{1})).status, kBadArgument);
}

std::vector<std::byte> PcmLoad(uint16_t index, std::vector<std::byte> samples,
                               std::optional<uint16_t> announced = {}, uint8_t spoil = 0) {
  std::vector<std::byte> record;
  AppendWord(record, Code("wave"));
  const uint16_t head[] = {2, index, 16000};
  Append(record, head, sizeof head);
  const uint8_t depth_loops[] = {16, 1};
  Append(record, depth_loops, 2);
  const uint16_t tail[] = {0, 0, announced.value_or(static_cast<uint16_t>(samples.size()))};
  Append(record, tail, sizeof tail);
  record.insert(record.end(), samples.begin(), samples.end());
  uint8_t checksum = 0;
  for (std::byte b : record) checksum ^= static_cast<uint8_t>(b);
  std::vector<std::byte> load;
  AppendWord(load, checksum ^ spoil);
  AppendWord(load, 0);
  const uint64_t length = record.size();
  Append(load, &length, sizeof length);
  load.insert(load.end(), record.begin(), record.end());
  return load;
}

TEST_F(AudioScenario, PcmAssetsTakeBlocksOfTheAssetMemory) {
  const uint32_t pcm = Code("pcmM");
  EXPECT_EQ(audio.GetNode32(pcm, 202), 2048u);
  const std::vector<std::byte> hundred(100, std::byte{0x55});
  std::vector<std::byte> load = PcmLoad(0, hundred, {}, 1);
  EXPECT_EQ(audio.SetNode(pcm, 201, load.data(), load.size()), kBadArgument);
  // The payload size must not pass the end of the record.
  load = PcmLoad(0, hundred, 140);
  EXPECT_EQ(audio.SetNode(pcm, 201, load.data(), load.size()), kBadArgument);
  EXPECT_EQ(audio.GetNode32(pcm, 203), 0u);
  load = PcmLoad(0, hundred);
  EXPECT_EQ(audio.SetNode(pcm, 201, load.data(), load.size()), 0u);
  EXPECT_EQ(audio.GetNode32(pcm, 203), 128u);  // At least 128 bytes a block.
  load = PcmLoad(1, std::vector<std::byte>(130, std::byte{1}));
  EXPECT_EQ(audio.SetNode(pcm, 201, load.data(), load.size()), 0u);
  EXPECT_EQ(audio.GetNode32(pcm, 203), 128u + 132);
  EXPECT_EQ(audio.GetNode32(pcm, 202), 2048u - 260);
  // An asset index that selects no asset is refused, and says so.
  load = PcmLoad(2, hundred);
  EXPECT_EQ(audio.SetNode(pcm, 201, load.data(), load.size()), kBadArgument);
  EXPECT_EQ(audio.SetNode(pcm, 200, load.data(), 4), spu::kUnsupported);
}

TEST_F(AudioScenario, ChainsStepTheirNodesOneStateAtATime) {
  const uint32_t lpai = Code("lpai");
  EXPECT_EQ(audio.GetNode32(lpai, 200), Code("idle"));
  ASSERT_EQ(audio.PowerRequest(lpai, Code("runn")), 0u);
  EXPECT_EQ(audio.GetNode32(lpai, 200), Code("runn"));
  EXPECT_EQ(audio.GetNode32(lpai, 201), Code("runn"));
  for (const char* node : {"mic0", "in0 ", "mbx0", "kesl", "rms "}) {
    const uint32_t id = Code(*reinterpret_cast<const char(*)[5]>(node));
    EXPECT_EQ(audio.GetNode32(id, 100), Code("runn")) << node;
  }
  // Each node keeps the chain's request in its slot.
  const AopHost::Reply clients = audio.GetNode(Code("in0 "), 114);
  EXPECT_EQ(U32(clients.payload), 1u);
  EXPECT_EQ(U32(clients.payload, 4), Code("runn"));
  // A request that is not a whole record, and one for a state that is none.
  std::vector<std::byte> short_request(40);
  EXPECT_EQ(audio.Command(spu::audio::command::kClientPowerRequest, short_request).status,
            kBadArgument);
  std::vector<std::byte> long_request = Words({lpai, 0, 0, 0, 0, Code("idle")});
  long_request.resize(49);
  EXPECT_EQ(audio.Command(spu::audio::command::kClientPowerRequest, long_request).status,
            kBadArgument);
  EXPECT_EQ(audio.GetNode32(lpai, 200), Code("runn"));
  EXPECT_NE(audio.PowerRequest(lpai, Code("zzzz")), 0u);
  ASSERT_EQ(audio.PowerRequest(lpai, Code("idle")), 0u);
  EXPECT_EQ(audio.GetNode32(Code("in0 "), 100), Code("idle"));
  EXPECT_EQ(audio.PowerRequest(Code("none"), Code("idle")), spu::kNoDevice);
}

/// The loader's debug word asks for zombie mode: every node is left alone, the service answers.
class ZombieScenario : public AudioScenario {
 protected:
  void SetUp() override {
    aop.coprocessor().loader().Patch("adbg", 0x80000000);
    AudioScenario::SetUp();
  }
};

TEST_F(ZombieScenario, EveryNodeIsLeftAloneAndTheServiceAnswers) {
  EXPECT_EQ(audio.Sub(sc::kPing, {}).status, 0u);
  EXPECT_EQ(audio.GetNode32(Code("in0 "), 100), Code("zomb"));
  const uint32_t one = 1;
  EXPECT_EQ(audio.SetNode(Code("in0 "), 111, &one, 4), spu::kOffline);
  // A chain's state is its own property 200: the chain still takes requests, which its
  // zombie nodes refuse.
  EXPECT_NE(audio.PowerRequest(Code("lpai"), Code("runn")), 0u);
  EXPECT_EQ(audio.GetNode32(Code("lpai"), 200), Code("idle"));
  EXPECT_EQ(audio.GetNode32(Code("mic0"), 100), Code("zomb"));
}

}  // namespace
}  // namespace rig
