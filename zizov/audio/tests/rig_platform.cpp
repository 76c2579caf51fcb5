// The test board's audio graph: a software microphone ("mic0") with the input path's event I/O
// node and sinks behind it, driven by the chain "lpai"; and the asset holders.
#include <algorithm>
#include <iterator>

#include "zizov/SPU/service/spu.h"
#include "zizov/audio/core/Assets.h"
#include "zizov/audio/core/Chain.h"
#include "zizov/audio/core/Platform.h"
#include "zizov/audio/io/EventIO.h"
#include "zizov/audio/io/Sinks.h"
#include "zizov/audio/tests/test_signal.h"

namespace audio {
namespace {

namespace ap = audio_property;

/// Delivers the test signal at 16 kHz of virtual time from the moment it runs.
class TestMicrophone final : public VelmoAOPAudioNode {
 public:
  explicit TestMicrophone(VelmoAOPAudioPropertyTable& table)
      : VelmoAOPAudioNode(Code("mic0"), Code("tsrc"), table, false) {
    table.bindData(test_signal::kToneScriptProperty, &script_, sizeof script_,
                   PropertyAccess::kReadWrite);
    table.bindData(test_signal::kStartTimeProperty, &start_, sizeof start_,
                   PropertyAccess::kReadOnly);
  }

 protected:
  Status _performStateChange(uint32_t type, bool* outPending) override {
    // The clock and the frame count restart before the base class handles the change. _startAudio
    // restarts them too, so the later of the two calls sets frame 0.
    if (type == change::kUpToRunning) Start();
    return VelmoAOPAudioNode::_performStateChange(type, outPending);
  }
  Status _startAudio(bool* outPending) override {
    Start();
    *outPending = false;
    return kOk;
  }
  uint32_t _availableInputFrames(bool* outEnd) override {
    *outEnd = false;
    if (state() != AudioNodeStates::kStateRunning) return 0;
    const int64_t elapsed = (SPU_get_current_timestamp() - start_).count();
    // The total since the start is worked out afresh on each call, so rounding down loses nothing
    // over time: 20,000 µs give 320 frames, and 100 µs give 1, with the other 0.6 counted later.
    // The caller must read no more than was reported, as the difference from delivered_ is
    // unsigned.
    const uint64_t produced = static_cast<uint64_t>(elapsed) * test_signal::kRate / 1'000'000;
    return static_cast<uint32_t>(produced - delivered_);
  }
  Status _readInputFrames(void* buffer, uint32_t frames, base::Micros* outTimeStamp,
                          uint64_t* outSampleTime) override {
    auto* samples = static_cast<int16_t*>(buffer);
    for (uint32_t f = 0; f < frames; ++f) {
      for (uint32_t c = 0; c < test_signal::kChannels; ++c) {
        // script_.channel starts as kNoChannel, which equals no c, so without a script all four
        // channels come from test_signal::Sample. Frames are numbered from the start, not from the
        // block, which keeps the signal continuous across reads.
        samples[f * test_signal::kChannels + c] = c == script_.channel
                                                      ? ScriptedSample(delivered_ + f)
                                                      : test_signal::Sample(delivered_ + f, c);
      }
    }
    delivered_ += frames;
    // As the input devices do: the running frame count and the time at the end of the block.
    advanceSampleTime(frames, outTimeStamp, outSampleTime);
    return kOk;
  }

 private:
  void Start() {
    start_ = SPU_get_current_timestamp();
    delivered_ = 0;
    noise_state_ = kNoiseSeed;
  }

  // Must run once per frame and in order, since every call takes twelve steps of the noise
  // generator, tone or not.
  int16_t ScriptedSample(uint64_t frame) {
    double value = Noise() * script_.noise_sigma;
    // The tone's index, with the array size 3 standing for no tone; the test on tone_frames also
    // guards the division. With onset 1600 and tone_frames 800, frame 2500 gives 900 / 800 = 1,
    // the second tone, and frame 4000 gives 3, which leaves only noise.
    const uint64_t tone = frame >= script_.onset && script_.tone_frames != 0
                              ? (frame - script_.onset) / script_.tone_frames
                              : std::size(script_.frequency);
    if (tone < std::size(script_.frequency)) {
      // The phase in whole steps of 1/16000 of a turn, so that it is exact on both ports.
      const uint64_t step = script_.frequency[tone] * (frame - script_.onset) % test_signal::kRate;
      constexpr double kPi = 3.14159265358979323846;
      // The phase runs on from the onset and is not reset where a later tone begins. At 1000 Hz,
      // 12 frames after the onset, step is 12000 and the phase 1.5π, folded to -0.5π below because
      // Sine holds only for |x| ≤ π.
      const double phase = 2 * kPi * static_cast<double>(step) / test_signal::kRate;
      value += script_.amplitude * test_signal::Sine(phase > kPi ? phase - 2 * kPi : phase);
    }
    // Clamped before the cast, as converting a double outside the int16_t range is undefined. The
    // rounding cannot push it out again: 32767.5 truncates to 32767.
    value = std::clamp(value, -32768.0, 32767.0);
    return static_cast<int16_t>(value >= 0 ? value + 0.5 : value - 0.5);
  }

  /// Of unit variance: the sum of twelve uniform values less 6, from a 64-bit xorshift.
  double Noise() {
    double sum = 0;
    for (int i = 0; i < 12; ++i) {
      noise_state_ ^= noise_state_ << 13;
      noise_state_ ^= noise_state_ >> 7;
      noise_state_ ^= noise_state_ << 17;
      // The top 53 bits scaled by 2^-53 give a value from 0 to just under 1, so Noise returns from
      // -6 to just under 6.
      sum += static_cast<double>(noise_state_ >> 11) * 0x1p-53;
    }
    return sum - 6;
  }

  // Must not be 0: the xorshift would stay at 0 and Noise would return -6 each time.
  static constexpr uint64_t kNoiseSeed = 0x9E3779B97F4A7C15;
  test_signal::ToneScript script_{};
  uint64_t noise_state_ = kNoiseSeed;
  base::Micros start_{};
  uint64_t delivered_ = 0;
};

constexpr StreamDescription kInputFormat{.formatCode = kFormatPcmLinear,
                                         .sampleRate = test_signal::kRate,
                                         .channelCount = test_signal::kChannels,
                                         .mBytesPerChannel = 2};
constexpr uint32_t kEventBufferBytes = 3584;
constexpr uint32_t kRecordBytes = kEventBufferBytes + 56;
constexpr uint32_t kSlotBytes = 3620, kSlots = 4;
// 65,536 bytes in all; at the 2 bytes per frame that history_packer leaves, that is 32,768 frames
// or 2.048 s at 16 kHz.
constexpr uint32_t kHistoryElementBytes = 128, kHistoryElements = 512;

RunLoop* audio_loop = nullptr;
std::byte event_buffer[kEventBufferBytes];
std::byte live_record[kRecordBytes];
std::byte packet_ring[kSlotBytes * kSlots];
std::byte history_storage[kHistoryElementBytes * kHistoryElements];
std::byte asset_memory[2048];

/// Each table, and its listeners' pool, in storage of its own.
template <int kInstance, size_t kDescriptors = 30>
VelmoAOPAudioPropertyTable& Table() {
  // The pool's type does not depend on kDescriptors, so kInstance must differ between tables even
  // where their sizes do.
  return *spu::MakeStatic<StaticPropertyTable<kDescriptors>, kInstance>(
      spu::MakeStatic<NotificationEntryPool<4>, kInstance>());
}

template <size_t kCapacity, int kInstance>
AudioNodeList& List(std::initializer_list<VelmoAOPAudioNode*> nodes) {
  auto* list = spu::MakeStatic<FixedNodeVector<VelmoAOPAudioNode, kCapacity>, kInstance>();
  for (VelmoAOPAudioNode* node : nodes) SPU_ASSERT(list->add(node) == kOk);
  return *list;
}

uint32_t PcmResourceIndex(uint32_t type) { return type <= 1 ? type : 0xFFFF; }

Status SetFormat(VelmoAOPAudioNode& node, uint32_t id) {
  return node.setProperty(id, &kInputFormat, sizeof kInputFormat);
}

}  // namespace

Status Platform::init(NodeList& nodes, NodeList& clientManagers) {
  audio_loop = RunLoop::create("audio", nullptr, 4096, 17);
  AUDIO_REQUIRE_PTR(audio_loop, kNoResources);

  auto* mic = spu::MakeStatic<TestMicrophone>(Table<1, 24>());
  // The third argument is a channel mask: 1 keeps channel 0 for the history, 4 keeps channel 2 for
  // the callback. Both cut an 8-byte frame to 2 bytes.
  auto* history_packer = spu::MakeStatic<DataPacker, 0>(8, 2, 1, 2);
  auto* trigger_packer = spu::MakeStatic<DataPacker, 1>(8, 2, 4, 2);
  auto* history = spu::MakeStatic<VelmoAOPAudioLocalCircularBuffer>(
      history_storage, kHistoryElementBytes, kHistoryElements, history_packer);
  // The sinks need their upstream list and in0 needs the list of sinks, so this one is handed out
  // empty, by reference, and gets in0 once that exists.
  AudioNodeList& to_sinks = List<1, 0>({});
  AudioNodeList& from_mic = List<1, 1>({mic});
  auto* mailbox =
      spu::MakeStatic<VelmoAOPAudioMailbox>(Code("mbx0"), Table<2>(), to_sinks, live_record,
                                            kRecordBytes, kEventBufferBytes, Code("in0 "), history);
  auto* callback =
      spu::MakeStatic<VelmoAOPDataCallback>(Code("kesl"), Table<3>(), to_sinks, packet_ring,
                                            sizeof packet_ring, kSlotBytes, trigger_packer);
  auto* rms = spu::MakeStatic<VelmoAOPAudioRMSDevice>(Code("rms "), Table<4>(), to_sinks);
  AudioNodeList& sinks = List<3, 2>({mailbox, callback, rms});
  auto* in0 = spu::MakeStatic<VelmoAOPAudioTimerEventIO>(Code("in0 "), Table<5>(), sinks, from_mic,
                                                         event_buffer, kEventBufferBytes, 4, 20);
  SPU_TRY(to_sinks.add(in0));
  AudioNodeList& chain_nodes = List<5, 3>({mic, in0, mailbox, callback, rms});
  auto* chain = spu::MakeStatic<VelmoAOPAudioSequenceChain>(Code("lpai"), Table<6, 16>(),
                                                            chain_nodes, nullptr);

  SPU_TRY(SetFormat(*mic, ap::kDownstreamFormatProperty));
  // The casts give the braced list a single element type, which the loop needs because the
  // pointers are of four classes.
  for (VelmoAOPAudioNode* node :
       {static_cast<VelmoAOPAudioNode*>(in0), static_cast<VelmoAOPAudioNode*>(mailbox),
        static_cast<VelmoAOPAudioNode*>(callback), static_cast<VelmoAOPAudioNode*>(rms)})
    SPU_TRY(SetFormat(*node, ap::kUpstreamFormatProperty));
  SPU_TRY(in0->setProperty32(io_property::kSupportsListeningOnGestureProp, 1));

  auto* firmware = spu::MakeStatic<VelmoAOPAudioFirmwareAsset>(Table<7, 7>());
  auto* pcm = spu::MakeStatic<VelmoAOPAudioPCMAssetManager>(Table<8, 11>(), PcmResourceIndex);
  SPU_TRY(pcm->setAssetMemory(asset_memory, sizeof asset_memory));

  for (VelmoAOPAudioNodeBase* node : std::initializer_list<VelmoAOPAudioNodeBase*>{
           mic, in0, mailbox, callback, rms, chain, firmware, pcm})
    SPU_TRY(nodes.add(node));
  SPU_TRY(clientManagers.add(chain));
  return kOk;
}

// Null until init has created the loop.
RunLoop* Platform::workLoop() { return audio_loop; }

}  // namespace audio
