// One block of the input path, 20 ms of four 16 kHz channels, through the sinks that need no
// host: the data callback's packer and ring, the RMS meter, and the mailbox's history.
#include <vector>

#include <benchmark/benchmark.h>

#include "zizov/audio/io/Sinks.h"
#include "zizov/audio/tests/test_provider.h"

namespace audio {
namespace {

constexpr StreamDescription kFormat{
    .formatCode = kFormatPcmLinear, .sampleRate = 16000, .channelCount = 4, .mBytesPerChannel = 2};
constexpr uint32_t kFrames = 320;

void Running(VelmoAOPAudioNode& node, TestProvider& provider) {
  (void)node.init(&provider, FakeLoop());
  (void)node.start();
  (void)node.setProperty(audio_property::kUpstreamFormatProperty, &kFormat, sizeof kFormat);
  (void)node.setProperty32(audio_property::kPreWarmed, 1);
  (void)node.setProperty32(audio_property::kIORunning, 1);
}

spu::Status Consume(void* refcon, const void* packet, uint32_t length, base::Micros, uint64_t) {
  *static_cast<uint32_t*>(refcon) +=
      length + static_cast<uint32_t>(static_cast<const uint8_t*>(packet)[40]);
  return spu::kOk;
}

void BM_InputBlockThroughTheSinks(benchmark::State& state) {
  TestProvider provider;
  FixedNodeVector<VelmoAOPAudioNode, 1> upstream;
  StaticPropertyTable<30> callback_table, meter_table;
  std::vector<std::byte> ring(4 * 3620), history_storage(65536);
  DataPacker trigger_packer(8, 2, 4, 2), history_packer(8, 2, 1, 2);
  VelmoAOPDataCallback callback(Code("kesl"), callback_table, upstream, ring.data(), 4 * 3620, 3620,
                                &trigger_packer);
  VelmoAOPAudioRMSDevice meter(Code("rms "), meter_table, upstream);
  VelmoAOPAudioLocalCircularBuffer history(history_storage.data(), 128, 512, &history_packer);
  history.setUp(nullptr);
  Running(callback, provider);
  Running(meter, provider);
  uint32_t consumed = 0;
  const AudioClientCallback client{&Consume, &consumed};
  (void)callback.setProperty(callback_property::kClientCallback, &client, sizeof client);
  std::vector<int16_t> block(kFrames * 4);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>(i * 37);
  uint64_t position = 0;
  for (auto _ : state) {
    (void)callback.writeOutputFrames(block.data(), kFrames, {}, position, false);
    (void)meter.writeOutputFrames(block.data(), kFrames, {}, position, false);
    history.write(reinterpret_cast<const std::byte*>(block.data()), kFrames * 8, {}, position);
    position += kFrames;
  }
  benchmark::DoNotOptimize(consumed);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_InputBlockThroughTheSinks);

}  // namespace
}  // namespace audio
