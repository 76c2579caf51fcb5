#include "zizov/voicetrigger/detector/Detector.h"

#include <bit>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include <gmock/gmock.h>

#include "rig/hosts/keyword/keyword_blob.h"

namespace keyword {
namespace {

using enum LayerKind;
using Floats = std::vector<float>;
using Words = std::vector<uint32_t>;
using rig::KeywordBlob;
using testing::FloatNear;
using testing::Pointwise;

class DetectorTest : public testing::Test {
 protected:
  bool Build(const KeywordBlob& blob) {
    std::ranges::copy(blob.Encode(), buffer_.begin());
    return detector_.emplace().Build(buffer_);
  }

  /// Feeds the tones in packets that do not line up with the frames.
  std::vector<Detector::State> Triggers(const std::vector<double>& tones) {
    const std::vector samples = rig::Tones(tones);
    std::vector<Detector::State> triggers;
    for (size_t i = 0; i < samples.size(); i += 200) {
      const auto [triggered, state] = detector_->nde_process(std::span(samples).subspan(i, 200));
      if (triggered) triggers.push_back(state);
    }
    return triggers;
  }

  std::vector<std::byte> buffer_{kMaxBlobSize};
  WorkArea area_{buffer_};
  std::optional<Detector> detector_;
};

TEST_F(DetectorTest, FindsTheKeywordWhereItIsAndNothingElse) {
  for (const uint32_t skip : {0, 1}) {
    KeywordBlob blob = rig::ToneKeywordBlob();
    blob.parameters.frame_skip = skip;
    ASSERT_TRUE(Build(blob));
    const auto triggers = Triggers({0, 500, 1500, 3000, 0});
    ASSERT_EQ(triggers.size(), 1);
    EXPECT_NEAR(triggers[0].start_sample, rig::kSamplesPerTone, 480);
    EXPECT_NEAR(triggers[0].samples, 3 * rig::kSamplesPerTone + 320, 320);

    EXPECT_THAT(Triggers({500, 1500, 3000, 0}), testing::IsEmpty()) << "within the refractory time";
    EXPECT_THAT(Triggers({0, 0, 0, 0, 0, 3000, 1500, 500, 0, 500, 0, 3000, 0}), testing::IsEmpty());
    EXPECT_EQ(Triggers({500, 1500, 3000}).size(), 1);
  }
}

TEST_F(DetectorTest, RefusesBlobsThatWouldReachOutsideThemselves) {
  const std::function<void(KeywordBlob&)> kFaults[] = {
      [](auto& blob) { blob.front_end.frame_shift = 0; },
      [](auto& blob) { blob.front_end.window_length = 400'000; },
      [](auto& blob) { blob.front_end.channels = UINT32_MAX; },
      [](auto& blob) { blob.parameters.normalise = true; },  // Over a window of 0.
      [](auto& blob) { blob.parameters.keyword_model = 2; },
      [](auto& blob) { blob.models[0][1].unit = 4; },
      [](auto& blob) { blob.network.context_frames = 3; },
      [](auto& blob) { blob.layers[0].data.resize(100); },
      [](auto& blob) { blob.layers[1].kind = LayerKind{5}; },
      [](auto& blob) { blob.AddLayer(kGather, 4).Append(Words{1, 4, 0, 0}); },
      [](auto& blob) { blob.AddLayer(kGroupedAffine, 4).Append(Words(30, 0)); },
      [](auto& blob) { blob.AddLayer(kSplice, 8).Append(Words{0, UINT32_MAX}); },
      [](auto& blob) { blob.AddLayer(kSplice, 4000).Append(Words{0, 0}); },
      [](auto& blob) {  // Two vectors of 500 between layers: more than the stack may give.
        blob.AddLayer(kAffine, 500).Append(Floats(4 * 500 + 500));
      },
      [](auto& blob) {  // Fits between the layers, but not with the 8-bit layer's 400 bytes.
        blob.AddLayer(kAffine, 400).Append(Floats(4 * 400 + 400));
        blob.AddLayer(kByteAffine, 4).Append(std::vector<int8_t>(4 * 400 + 4 * 4 + 4));
      },
      [](auto& blob) { blob.parameters.secondary_state = 5; },
  };
  for (const auto& fault : kFaults) {
    KeywordBlob blob = rig::ToneKeywordBlob();
    fault(blob);
    EXPECT_FALSE(Build(blob)) << &fault - kFaults;
  }
}

TEST_F(DetectorTest, LayersComputeTheirDefinitions) {
  std::vector<int8_t> byte_rows(2 * kByteRowAlignment);
  byte_rows[0] = 100;
  byte_rows[kByteRowAlignment + 1] = -50;
  using Spec = KeywordBlob::Layer;
  const struct {
    Spec layer;
    Floats expected;
  } kCases[] = {
      {Spec{kAdd, 2}.Append(Floats{1, 2}), {2, 2.2f}},
      {Spec{kMultiply, 2}.Append(Floats{3, 5}), {3, 1}},
      {Spec{kSigmoid, 2}, {0.7310586f, 0.5498340f}},
      {Spec{kAffineLogSoftmax, 2}.Append(Floats{1, 0, 0, 5, 0, std::log(3.0f)}),
       {std::log(0.25f), std::log(0.75f)}},
      {Spec{kByteAffine, 2}.Append(byte_rows).Append(Words{255, 0}).Append(Floats{0.01f}),
       {1.01f, -0.1f}},
      {Spec{kGroupedAffine, 4}.Append(Floats{2, 3, 0, 10}).Append(Words{2}), {2, 13, 0.4f, 10.6f}},
      {Spec{kGather, 3}.Append(Words{1, 1, 0, 2, 0, 0}), {0.2f, 1, 0.2f}},
      {Spec{kSplice, 4}.Append(Words{0, 1}), {1, 0.2f, 1, 0.2f}},
  };
  for (const auto& [layer, expected] : kCases) {
    const std::vector block =
        KeywordBlob{.network = {.inputs = 2}, .layers = {layer}}.EncodeNetwork();
    Network network;
    ASSERT_TRUE(network.Build(block, area_));
    Floats scores(layer.outputs);
    network.Forward(Floats{1, 0.2f}, scores);
    EXPECT_THAT(scores, Pointwise(FloatNear(1e-5), expected));
  }
}

TEST_F(DetectorTest, SplicingAndNormalisingAreCentredOnTheirFrame) {
  FrameSplicer splicer;
  MeanNormaliser normaliser;
  ASSERT_TRUE(
      splicer.Build({.frames = 3, .input_width = 1, .latency = FrameSplicer::kCentred}, area_));
  ASSERT_TRUE(normaliser.Build({.window_frames = 3, .leak = 1}, 1, area_));
  std::vector<Floats> spliced;
  Floats normalised;
  for (const float frame : {1, 3, 8, 1}) {
    if (Floats out(3); splicer.Splice({&frame, 1}, out)) spliced.push_back(out);
    for (const float value : normaliser.Normalise({&frame, 1})) normalised.push_back(value);
    normaliser.RebuildSum();
  }
  EXPECT_EQ(spliced, (std::vector<Floats>{{1, 1, 3}, {1, 3, 8}, {3, 8, 1}}));
  // The mean is a division: 12 x (1/3), 4.0000001, would miss -1 and 4 in the last place.
  EXPECT_EQ(normalised, (Floats{-1, -1, 4}));
}

TEST_F(DetectorTest, SplicerShapesFollowTheirDefinition) {
  using Shape = FrameSplicer::Shape;
  const struct {
    Shape shape;
    std::vector<Floats> expected;
  } kCases[] = {
      // Two frames, one left out between them and the newest left out: frames n - 3 and n - 1.
      {{.frames = 2, .input_width = 1, .stride = 1, .offset = 1},
       {{1, 1}, {1, 1}, {1, 2}, {1, 3}, {2, 4}}},
      // One frame of history and one ahead, so the first output comes with the second frame.
      {{.frames = 3, .input_width = 1, .latency = 1}, {{1, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}}},
      {{.frames = 1, .input_width = 1, .latency = 0}, {{1}, {2}, {3}, {4}, {5}}},
  };
  for (const auto& [shape, expected] : kCases) {
    FrameSplicer splicer;
    ASSERT_TRUE(splicer.Build(shape, area_));
    std::vector<Floats> spliced;
    for (const float frame : {1, 2, 3, 4, 5}) {
      if (Floats out(splicer.output_size()); splicer.Splice({&frame, 1}, out))
        spliced.push_back(out);
    }
    EXPECT_EQ(spliced, expected);
  }

  // Only the second element of each frame; a reset starts the history again.
  FrameSplicer splicer;
  ASSERT_TRUE(splicer.Build({.frames = 2, .input_width = 2, .first = 1}, area_));
  Floats out(2);
  EXPECT_TRUE(splicer.Splice(Floats{10, 1}, out));
  EXPECT_EQ(out, (Floats{1, 1}));
  EXPECT_TRUE(splicer.Splice(Floats{20, 2}, out));
  EXPECT_EQ(out, (Floats{1, 2}));
  splicer.Reset();
  EXPECT_TRUE(splicer.Splice(Floats{30, 3}, out));
  EXPECT_EQ(out, (Floats{3, 3}));
  EXPECT_FALSE(splicer.Build({.frames = 2, .input_width = 1, .latency = 2}, area_));
  EXPECT_FALSE(splicer.Build({.frames = 2, .input_width = 2, .first = 2}, area_));

  MeanNormaliser alone;
  ASSERT_TRUE(alone.Build({.window_frames = 1, .leak = 1}, 2, area_));
  const std::span own_mean_removed = alone.Normalise(Floats{3, -7});
  EXPECT_THAT(Floats(own_mean_removed.begin(), own_mean_removed.end()), testing::Each(0.0f));
}

/// A keyword of one state lasting 2 frames (unit 0) against a filler that lasts 1 s at 100 frames a
/// second (unit 1): after the first step the exit path scores, by hand,
/// ln(1/100) + o0 + ln(1/2) - (o1 + ln(99/100) + ln(1/100)) = o0 - o1 + ln(1/2) - ln(99/100).
TEST_F(DetectorTest, TheDecoderScoresThePathThatLeavesTheKeyword) {
  const Words models = {
      2, 1, 0, std::bit_cast<uint32_t>(2.0f), 1, 1, std::bit_cast<uint32_t>(1.0f)};
  const auto block = std::as_bytes(std::span(models));
  const float kFirstStep = 2 - 0 + std::log(0.5f) - std::log(0.99f);
  const struct {
    uint32_t frame_skip;
    int32_t filler;
    float expected;
  } kCases[] = {{0, 1, kFirstStep}, {2, 1, 3 * kFirstStep}, {0, -1, kFirstStep - 2}};
  for (const auto& [skip, filler, expected] : kCases) {
    Decoder decoder;
    const Parameters parameters{
        .filler_model = filler, .filler_dwell_seconds = 1, .frame_skip = skip};
    ASSERT_TRUE(decoder.Build(block, parameters, 100, 2, area_));
    decoder.Reset();
    const uint32_t index = decoder.frame_index();
    ASSERT_TRUE(decoder.TakesFrame());
    decoder.Step(Floats{2, 0});
    EXPECT_NEAR(decoder.finished().score, expected, 1e-5) << skip << " " << filler;
    EXPECT_EQ(decoder.finished().start, 0u);
    EXPECT_EQ(decoder.frame_index(), index + skip + 1);
    for (uint32_t skipped = 0; skipped < skip; ++skipped) EXPECT_FALSE(decoder.TakesFrame());
    EXPECT_TRUE(decoder.TakesFrame());
  }
}

/// The default features of the first frame, straight from their definition.
Floats ReferenceCepstra(std::span<const int16_t> x) {
  constexpr int kLength = 400, kBins = 257, kChannels = 26;
  constexpr double kPi = std::numbers::pi;
  std::vector<double> y(kLength), energies(kChannels);
  double mean = 0;
  for (int i = 0; i < kLength; ++i) mean += (y[i] = x[i + 1] - 0.97 * x[i]) / kLength;
  const auto edge = [](int i) {
    return 700 * (std::pow(1 + 7999 / 700.0, i / (kChannels + 1.0)) - 1) / 8000 * kBins;
  };
  for (int bin = 0; bin < kBins; ++bin) {
    std::complex<double> sum;
    for (int i = 0; i < kLength; ++i) {
      sum += (y[i] - mean) * (0.54 - 0.46 * std::cos(2 * kPi * i / (kLength - 1))) *
             std::polar(1.0, kPi * bin * i / 256);
    }
    for (int j = 0; j < kChannels; ++j) {
      const double weight = std::min((bin - edge(j)) / (edge(j + 1) - edge(j)),
                                     (edge(j + 2) - bin) / (edge(j + 2) - edge(j + 1)));
      energies[j] += std::max(weight, 0.0) * std::sqrt(std::norm(sum) + 1);
    }
  }
  Floats cepstra(13);
  for (int r = 0; r < 13; ++r) {
    for (int j = 0; j < kChannels; ++j) {
      cepstra[(r + 12) % 13] += std::log(energies[j]) * std::cos(kPi / kChannels * r * (j + 0.5)) *
                                std::sqrt(2.0 / kChannels) * (1 + 11 * std::sin(r * kPi / 22));
    }
  }
  return cepstra;
}

TEST_F(DetectorTest, CepstraMatchTheirDefinition) {
  const std::vector samples = rig::Tones(std::vector<double>{1234});
  FrontEnd front_end;
  ASSERT_TRUE(front_end.Build({}, 16'000, area_));
  ASSERT_EQ(front_end.SamplesWanted(), 401);
  const std::span features = front_end.Feed(std::span(samples).first(401));
  EXPECT_THAT(Floats(features.begin(), features.end()),
              Pointwise(FloatNear(0.02), ReferenceCepstra(samples)));
  EXPECT_EQ(front_end.SamplesWanted(), 160);
}

}  // namespace
}  // namespace keyword
