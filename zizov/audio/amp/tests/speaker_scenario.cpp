// The speaker amplifiers "btm " and "arc " on the board, driven through the host: their bring-up
// after the remote GPIO handshake, a clip loaded through the PCM asset manager into the chip's
// memory behind the PAC program, its playback through the chain "apac", and the bus errors that
// the driver retries and counts. Expected register values are worked out from the chip's register
// map by hand.
#include <cstring>

#include "zizov/audio/tests/audio_host.h"
#include "zizov/wire/audio_soc.h"
#include "zizov/wire/speaker_amp.h"

namespace rig {
namespace {

namespace chip = spu::speaker_amp;
using namespace std::chrono_literals;

constexpr uint32_t kBtm = Code("btm "), kArc = Code("arc "), kApac = Code("apac"),
                   kPcm = Code("pcmM");
constexpr uint32_t kNotReady = 0xE00002D8, kUnsupported = 0xE00002C7;
constexpr uint32_t kBtmProgramWords = 683, kArcProgramWords = 196;

/// The synthetic PAC images: word k is the tag, the section and k, but for the revision word 2.
uint32_t ProgramWord(uint32_t tag, uint32_t index, uint32_t revision) {
  return index == 2 ? revision : tag << 24 | index;
}

/// A version-2 PCM record for asset `index` (16 kHz, 16-bit) in the asset manager's packet.
std::vector<std::byte> ClipLoad(uint16_t index, const std::vector<uint8_t>& data,
                                uint16_t postSilence, uint8_t loops = 0) {
  std::vector<std::byte> record;
  AppendWord(record, Code("wave"));
  const uint16_t head[] = {2, index, 16000};
  Append(record, head, sizeof head);
  const uint8_t depth_loops[] = {16, loops};
  Append(record, depth_loops, 2);
  const uint16_t tail[] = {0, postSilence, static_cast<uint16_t>(data.size())};
  Append(record, tail, sizeof tail);
  Append(record, data.data(), data.size());
  uint8_t checksum = 0;
  for (std::byte b : record) checksum ^= static_cast<uint8_t>(b);
  std::vector<std::byte> load;
  AppendWord(load, checksum);
  AppendWord(load, 0);
  const uint64_t length = record.size();
  Append(load, &length, sizeof length);
  load.insert(load.end(), record.begin(), record.end());
  return load;
}

std::vector<uint8_t> Ramp(size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(7 * i + 3);
  return data;
}

/// The little-endian word `k` of `data`, zero-padded past its end.
uint32_t DataWord(const std::vector<uint8_t>& data, size_t k) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4 && 4 * k + i < data.size(); ++i)
    word |= uint32_t{data[4 * k + i]} << 8 * i;
  return word;
}

class SpeakerScenario : public Scenario {
 protected:
  void Start() {
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }
  void AwaitReady(uint32_t node) {
    for (int i = 0; i < 100 && audio.GetNode32(node, 200) == 0; ++i) board.RunFor(50ms);
    ASSERT_EQ(audio.GetNode32(node, 200), 1u);
  }
  uint32_t Load(const std::vector<std::byte>& load) {
    return audio.SetNode(kPcm, 201, load.data(), static_cast<uint32_t>(load.size()));
  }
  void AwaitLoadState(uint32_t node, uint32_t state) {
    for (int i = 0; i < 100 && audio.GetNode32(node, 203) != state; ++i) board.RunFor(10ms);
    ASSERT_EQ(audio.GetNode32(node, 203), state);
  }
  uint32_t Set32(uint32_t node, uint32_t property, uint32_t value) {
    return audio.SetNode(node, property, &value, sizeof value);
  }
  std::array<uint32_t, 7> Statistics(uint32_t node) {
    std::vector<std::byte> payload;
    for (uint32_t word : {node, 209u, 29u}) AppendWord(payload, word);
    const AopHost::Reply reply = audio.Sub(spu::audio::sub_command::kDeviceGetProperty, payload);
    std::array<uint32_t, 7> stats{};
    EXPECT_EQ(reply.status, 0u);
    if (reply.payload.size() >= 4 + sizeof stats)
      std::memcpy(&stats, reply.payload.data() + 4, sizeof stats);
    return stats;
  }
  size_t Logged(std::string_view text) {
    size_t count = 0;
    for (const auto& line : aop.host().syslog().lines())
      count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
  }
  SpeakerAmp& btm() { return aop.bottom_amp(); }

  AopBoard aop{board};
  AudioHost audio{aop.hub()};
};

TEST_F(SpeakerScenario, BringUpRaisesTheRemoteGpiosThenProgramsTheChip) {
  Start();
  // Before the handshake is through, the amplifier takes no property write.
  EXPECT_EQ(Set32(kBtm, 211, 4), kNotReady);
  AwaitReady(kBtm);
  AwaitReady(kArc);
  EXPECT_EQ(audio.GetNode32(kBtm, 206), Code("Done"));
  EXPECT_EQ(audio.GetNode32(kArc, 206), Code("Done"));
  EXPECT_EQ(audio.GetNode32(kBtm, 100), Code("idle"));

  // "arc " raises the controller's GPIO 6, then 5, then 6 with its second "on" value.
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  for (const SmcPeer::Request& request : aop.smc().requests()) {
    uint32_t value = 0;
    std::memcpy(&value, request.value.data(), std::min<size_t>(4, request.value.size()));
    if (request.write) writes.emplace_back(request.key, value);
  }
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {Code("gP06"), 0x3000001}, {Code("gP05"), 0x3000001}, {Code("gP06"), 0x3000003}};
  EXPECT_EQ(writes, expected);

  // The program follows the calibration image; its size places the clip.
  for (uint32_t k = 0; k < kBtmProgramWords; ++k)
    ASSERT_EQ(btm().memory_word(k), ProgramWord(0xB1, k, 0x03000001)) << k;
  EXPECT_EQ(btm().memory_word(kBtmProgramWords), ProgramWord(0xC1, kBtmProgramWords, 0x01000001));
  for (uint32_t k = 0; k < kArcProgramWords; ++k)
    ASSERT_EQ(aop.actuator_amp().memory_word(k), ProgramWord(0xA1, k, 0x02000001)) << k;
  EXPECT_EQ(audio.GetNode32(kBtm, 204), 4 * kBtmProgramWords);
  EXPECT_EQ(audio.GetNode32(kArc, 204), 4 * kArcProgramWords);

  struct Expected {
    uint32_t address, value;
  };
  const Expected registers[] = {
      {chip::kPacControl1, 0x5},      // Enabled out of reset.
      {chip::kClassGConfig, 0xA907},  // b 9 at 8, a 10 at 12, c 0 at 4, d 7.
      {chip::kClassGHeadroomConfig, 0x11070F0A},
      {chip::kRefClockPllConfig, 0x645},  // 0xE45 with the loop closed.
      {chip::kGlobalSampleRate, 3},
      {chip::kAmpPcmControl, 0x1007FD},  // Volume 2045, field c 1 at bit 20.
      {chip::kAmpGain, 0xF00},           // Gain 15 at bit 8.
      {chip::kSyncTxRxEnables, 0x300},   // Sync bits 3 and 4.
      {chip::kTempWarnVolumeSelect, 1},
      {chip::kOtpTrimOptions, 0x8},
      {chip::kAspTxChannelWidth, 0x222222},  // 16-bit slots.
      {chip::kAspRxChannelWidth, 0x22},
      {chip::kAspChannelEnables, 0x10003},  // RX 1, TX 1 and 2.
      {chip::kAspTxLocation0, 0x700060},    // 96 and 112.
      {chip::kAspRxLocation, 16},
      {chip::kAspTxChannelSelect0, 24},
      {chip::kAspTxChannelSelect0 + 4, 25},
      {chip::kAmpPcmRxSelect, 8},
      {chip::kAspClockControl, 0x440},
      {chip::kAspSdoutControl, 3},
      {chip::kSdoutPadControl, 4},
      {chip::kGlobalEnable, 0},
  };
  for (const Expected& e : registers)
    EXPECT_EQ(btm().word(e.address), e.value) << std::hex << e.address;
  // The "arc " chip has a brown-out record: 6 << 16 | 0x0C0A, then 2, 3, 1, 2, 1 and 0x10.
  EXPECT_EQ(aop.actuator_amp().word(chip::kBrownOutConfig1), 0x060C0Au);
  EXPECT_EQ(aop.actuator_amp().word(chip::kBrownOutConfig2), 0x10102132u);
}

TEST_F(SpeakerScenario, AClipLiesBehindTheProgramAndPlaysThroughTheChain) {
  Start();
  AwaitReady(kBtm);
  // 10 bytes and 3 frames of silence: 2 words, a zero-padded word, then one word of silence.
  const std::vector<uint8_t> clip = Ramp(10);
  for (uint32_t k = 0; k < 5; ++k)
    btm().set_word(chip::kSharedMemory + 4 * (kBtmProgramWords + k), 0xFFFFFFFF);
  ASSERT_EQ(Load(ClipLoad(1, clip, 3)), 0u);
  AwaitLoadState(kBtm, 7);
  EXPECT_EQ(audio.GetNode32(kBtm, 202), 16u);  // 5 + 3 samples of 2 bytes.
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_EQ(btm().memory_word(kBtmProgramWords + k), DataWord(clip, k)) << k;
  EXPECT_EQ(btm().memory_word(kBtmProgramWords + 3), 0u);
  EXPECT_EQ(btm().memory_word(kBtmProgramWords + 4), 0xFFFFFFFFu);  // 6 bytes make one word.
  EXPECT_EQ(btm().word(chip::kMpbSampleLocation), chip::kSharedMemory + 4 * kBtmProgramWords);
  EXPECT_EQ(btm().word(chip::kMpbSampleData), 7u << 8 | 3);
  EXPECT_EQ(btm().word(chip::kMpbSampleRate), 0x48u);
  // Memory playback is the last block turned on: the defaults, Class-G, sync and both sense
  // sources.
  EXPECT_EQ(btm().word(chip::kGlobalBlockEnables), 0x53300D2Du);

  // A longer clip is loaded 80 bytes a run; it replaces the first.
  const std::vector<uint8_t> long_clip = Ramp(1000);
  ASSERT_EQ(Load(ClipLoad(1, long_clip, 0)), 0u);
  board.RunFor(1ms);
  AwaitLoadState(kBtm, 7);
  for (uint32_t k = 0; k < 250; ++k)
    ASSERT_EQ(btm().memory_word(kBtmProgramWords + k), DataWord(long_clip, k)) << k;
  // The "arc " clip is another asset.
  EXPECT_EQ(aop.actuator_amp().word(chip::kMpbSampleData), 0u);

  ASSERT_EQ(audio.PowerRequest(kApac, Code("pwrd")), 0u);
  EXPECT_TRUE(btm().enabled());
  EXPECT_FALSE(aop.audio_soc().codec().word(Cs42l77::kClockSelect) & Cs42l77::kSelectRco);
  ASSERT_EQ(Set32(kBtm, 205, 3), 0u);
  ASSERT_EQ(btm().playbacks().size(), 1u);
  const SpeakerAmp::Playback& played = btm().playbacks()[0];
  EXPECT_EQ(played.count, 2u);
  EXPECT_TRUE(played.amplifier_on);
  EXPECT_EQ(played.clip, long_clip);

  ASSERT_EQ(audio.PowerRequest(kApac, Code("idle")), 0u);
  EXPECT_FALSE(btm().enabled());
  EXPECT_TRUE(aop.audio_soc().codec().word(Cs42l77::kClockSelect) & Cs42l77::kSelectRco);
  for (const uint32_t domain : spu::audio_soc::kDomainKeys)
    EXPECT_FALSE(aop.audio_soc().power_manager().IsOn(domain)) << domain;
  // Bring-up and playback fit in the nodes' own property tables: no block came from the heap.
  EXPECT_FALSE(aop.host().syslog().Contains("Allocating"));
}

TEST_F(SpeakerScenario, TheActuatorAmplifierFollowsTheHapticsControlChains) {
  Start();
  AwaitReady(kArc);
  const uint32_t one = 1;
  ASSERT_EQ(audio.SetNode(Code("sknt"), 200, &one, sizeof one), 0u);
  SpeakerAmp& arc = aop.actuator_amp();
  // Up through "pw0 ", "pw1 " and "pwrd": only the last enables "arc ".
  const unsigned enables = arc.writes(chip::kGlobalEnable);
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), 0u);
  EXPECT_TRUE(arc.enabled());
  EXPECT_EQ(audio.GetNode32(kArc, 100), Code("pwrd"));
  EXPECT_EQ(arc.writes(chip::kGlobalEnable), enables + 1);
  // Down: "pw1 " turns it off; the other steps have no row or leave it off.
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("idle")), 0u);
  board.RunFor(100ms);  // The chain goes down once the co-processor has parked.
  EXPECT_FALSE(arc.enabled());
  EXPECT_EQ(arc.writes(chip::kGlobalEnable), enables + 2);
  EXPECT_FALSE(btm().enabled());

  ASSERT_EQ(audio.PowerRequest(Code("prkC"), Code("pwrd")), 0u);
  EXPECT_TRUE(arc.enabled());
  ASSERT_EQ(audio.PowerRequest(Code("prkC"), Code("idle")), 0u);
  board.RunFor(100ms);
  EXPECT_FALSE(arc.enabled());
}

TEST_F(SpeakerScenario, RefusedTransfersAreRetriedAndCounted) {
  Start();
  AwaitReady(kBtm);
  ASSERT_EQ(Load(ClipLoad(1, Ramp(64), 0)), 0u);
  AwaitLoadState(kBtm, 7);
  const std::array<uint32_t, 7> before = Statistics(kBtm);

  // The count's read is refused three times, then goes through.
  btm().RefuseNext(3);
  ASSERT_EQ(Set32(kBtm, 205, 1), 0u);
  std::array<uint32_t, 7> stats = Statistics(kBtm);
  const std::array<uint32_t, 7> three_reads = {0, 0, 0, 0, 3, 0, 3};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(stats[i] - before[i], three_reads[i]) << i;
  EXPECT_EQ(btm().playbacks().size(), 1u);

  // Refused eleven times, the read fails the write and nothing is triggered.
  btm().RefuseNext(11);
  EXPECT_NE(Set32(kBtm, 205, 2), 0u);
  stats = Statistics(kBtm);
  const std::array<uint32_t, 7> failed_read = {0, 0, 0, 0, 14, 1, 14};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(stats[i] - before[i], failed_read[i]) << i;
  EXPECT_EQ(btm().playbacks().size(), 1u);

  // A refused write is retried; the read-back checks only the bits written as 1.
  btm().set_stuck_ones(chip::kMpbCount, 1);
  btm().RefuseNext(2);
  const uint32_t writes = btm().writes(chip::kMpbCount);
  ASSERT_EQ(Set32(kBtm, 205, 1), 0u);
  EXPECT_EQ(btm().writes(chip::kMpbCount), writes + 1);
  stats = Statistics(kBtm);
  EXPECT_EQ(stats[4] - before[4], 16u);
  EXPECT_EQ(btm().playbacks().size(), 2u);
}

TEST_F(SpeakerScenario, TheRegisterDumpIsGivenOnlyToABufferLargerThanIt) {
  Start();
  AwaitReady(kBtm);
  // 43 ranges of 129 words in all: 43 x 8 + 129 x 4 + 7 bytes.
  constexpr uint32_t kDumpBytes = 867;
  const auto dump = [&](uint32_t size) {
    std::vector<std::byte> payload;
    for (uint32_t word : {kBtm, 210u, size}) AppendWord(payload, word);
    return audio.SubShared(spu::audio::sub_command::kDeviceGetProperty, payload, 4 + size);
  };
  const auto word_at = [](const std::vector<std::byte>& bytes, size_t at) {
    uint32_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
  };
  // A buffer of the dump's size gets nothing of it.
  const AopHost::Reply exact = dump(kDumpBytes);
  ASSERT_EQ(exact.status, 0u);
  ASSERT_EQ(exact.payload.size(), 4 + kDumpBytes);
  for (size_t i = 4; i < exact.payload.size(); ++i) ASSERT_EQ(exact.payload[i], std::byte{0}) << i;

  const AopHost::Reply reply = dump(kDumpBytes + 1);
  ASSERT_EQ(reply.status, 0u);
  ASSERT_EQ(reply.payload.size(), 4 + kDumpBytes);
  EXPECT_EQ(word_at(reply.payload, 0), kDumpBytes);
  const std::vector<std::byte> bytes(reply.payload.begin() + 4, reply.payload.end());
  EXPECT_EQ(bytes[0], std::byte{4});
  EXPECT_EQ(bytes[1], std::byte{4});
  EXPECT_EQ(bytes[2], std::byte{4});
  EXPECT_EQ(word_at(bytes, 3), kDumpBytes - 7);
  // Each range is its address, its word count and the chip's words, from the identity on.
  EXPECT_EQ(word_at(bytes, 7), chip::kDeviceIdRegister);
  EXPECT_EQ(word_at(bytes, 15), chip::kDeviceId);
  size_t ranges = 0, words = 0;
  for (size_t at = 7; at < bytes.size(); ++ranges) {
    const uint32_t address = word_at(bytes, at), count = word_at(bytes, at + 4);
    ASSERT_LE(at + 8 + 4 * count, bytes.size()) << std::hex << address;
    for (uint32_t k = 0; k < count; ++k)
      EXPECT_EQ(word_at(bytes, at + 8 + 4 * k), btm().word(address + 4 * k)) << std::hex << address;
    words += count;
    at += 8 + 4 * count;
  }
  EXPECT_EQ(ranges, 43u);
  EXPECT_EQ(words, 129u);
}

TEST_F(SpeakerScenario, AGpioThatKeepsFailingIsRequestedSevenTimesThenTheBringUpGivesUp) {
  aop.smc().set_result(1);
  Start();
  const auto requested = [&] {
    return std::ranges::count_if(aop.smc().requests(), [](const SmcPeer::Request& request) {
      return request.write && request.key == Code("gP06");
    });
  };
  for (int i = 0; i < 40 && audio.GetNode32(kArc, 206) != Code("Err "); ++i) board.RunFor(50ms);
  EXPECT_EQ(audio.GetNode32(kArc, 206), Code("Err "));
  EXPECT_EQ(requested(), 7);
  // The log's line holds the start of the text.
  EXPECT_EQ(Logged("amp_arc ::notifyRemoteGPIOCallback(remoteGPIO=0, State=0x1) failed. Aborting"),
            1u);
  board.RunFor(1s);
  EXPECT_EQ(requested(), 7);
  EXPECT_EQ(audio.GetNode32(kArc, 200), 0u);
  EXPECT_EQ(Set32(kArc, 211, 4), kNotReady);
}

TEST_F(SpeakerScenario, AChipThatNeverAnswersIsTriedSevenTimesAndStaysNotReady) {
  aop.actuator_amp().RefuseNext(1'000'000);
  Start();
  AwaitReady(kBtm);
  for (int i = 0; i < 80 && Logged("miscHardwareInit failed. Aborting") == 0; ++i)
    board.RunFor(50ms);
  EXPECT_EQ(Logged("amp_arc ::_handleHarwareInitTimeout() miscHardwareInit failed. Aborting"), 1u);
  // Seven attempts of eleven reads each of the identity.
  EXPECT_EQ(aop.actuator_amp().refused(), 77u);
  EXPECT_EQ(audio.GetNode32(kArc, 200), 0u);
  EXPECT_EQ(audio.GetNode32(kArc, 100), Code("init"));
  EXPECT_EQ(Set32(kArc, 211, 4), kNotReady);
  board.RunFor(2s);
  EXPECT_EQ(aop.actuator_amp().refused(), 77u);
}

TEST_F(SpeakerScenario, AClipTooLargeForTheMemoryIsRefusedBeforeAnyRegisterIsWritten) {
  Start();
  AwaitReady(kBtm);
  // 1,364 bytes are free behind the 683-word program.
  const uint32_t writes = btm().writes(chip::kMpbCount);
  ASSERT_EQ(Load(ClipLoad(1, Ramp(1364), 1)), 0u);
  AwaitLoadState(kBtm, 0xFFFFFFFF);
  EXPECT_EQ(btm().writes(chip::kMpbCount), writes);
  // No playback is enabled, so a play count is refused once the count is written.
  EXPECT_EQ(Set32(kBtm, 205, 1), kUnsupported);
  EXPECT_EQ(btm().writes(chip::kMpbCount), writes + 1);
  EXPECT_TRUE(btm().playbacks().empty());
}

TEST_F(SpeakerScenario, EarlySiliconTakesTheWorkaroundsInsteadOfTheFirmware) {
  SpeakerAmp& arc = aop.actuator_amp();
  arc.set_word(chip::kRevisionId, chip::kEarlySiliconRevision);
  Start();
  AwaitReady(kArc);
  EXPECT_EQ(arc.word(chip::kWorkaround38A4), 0x8000u);
  EXPECT_EQ(arc.word(chip::kWorkaround38CC), 0x09625896u);
  EXPECT_EQ(arc.word(chip::kWorkaround3874), 0x00025683u);
  EXPECT_EQ(arc.word(chip::kWorkaround38EC), 0x490276A9u);
  EXPECT_EQ(arc.word(chip::kWorkaround38F0), 0x00034000u);
  // The OTP revision is 3: the ECO6 workaround too.
  EXPECT_EQ(arc.word(chip::kEco6Workaround), 0x4A1201C8u);
  EXPECT_EQ(arc.writes(chip::kTestMode), 4u);  // Entry and exit, two bytes each.
  EXPECT_EQ(arc.memory_word(0), 0u);
  EXPECT_EQ(audio.GetNode32(kArc, 204), 0u);
  EXPECT_EQ(arc.word(chip::kPacControl1), 0u);
}

TEST_F(SpeakerScenario, AFailedCalibrationStillLoadsTheProgramAndIsRetried) {
  btm().set_calibration_status(chip::kCalibrationComplete.mask() | chip::kCalibrationFailed.mask());
  Start();
  for (int i = 0;
       i < 100 && Logged("amp_btm ::_calibrateAndLoadFirmware() failed to do calibration") == 0;
       ++i)
    board.RunFor(20ms);
  EXPECT_EQ(Logged("failed to do calibration after 1 retries"), 1u);
  EXPECT_EQ(Logged("!(calibrationFailed)"), 1u);
  EXPECT_EQ(audio.GetNode32(kBtm, 200), 0u);
  // The program was loaded all the same; the PAC is left off.
  EXPECT_EQ(btm().memory_word(0), ProgramWord(0xB1, 0, 0x03000001));
  EXPECT_EQ(btm().word(chip::kPacControl1), 0x1u);

  btm().set_calibration_status(chip::kCalibrationComplete.mask());
  AwaitReady(kBtm);
  aop.host().syslog().AwaitLine("_handleHarwareInitTimeout() miscHardwareInit succeeded after");
  EXPECT_EQ(btm().word(chip::kPacControl1), 0x5u);
}

}  // namespace
}  // namespace rig
