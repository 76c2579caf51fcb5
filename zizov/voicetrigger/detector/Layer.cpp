#include "zizov/voicetrigger/detector/Layer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/arithmetic.h"
#include "zizov/dsp/vector_kernels.h"

namespace keyword {
namespace {

using enum LayerKind;

constexpr int kFullByte = 255;
static_assert(kMaxLayerWidth % kByteRowAlignment == 0);

void Sigmoid(std::span<float> values) {
  dsp::vf_neg(values, values);
  dsp::vf_exp(values, values);
  dsp::vf_add_scalar(values, 1, values);
  dsp::vf_recip(values, values);
}

void LogSoftmax(std::span<float> values) {
  if (values.empty()) return;
  const float largest = std::ranges::max(values);
  float sum = 0;
  for (const float value : values) {
    float share = value - largest;
    dsp::vf_exp({&share, 1}, {&share, 1});
    sum += share;
  }
  dsp::vf_log({&sum, 1}, {&sum, 1});
  dsp::vf_add_scalar(values, -(largest + sum), values);
}

}  // namespace

bool Layer::Build(const LayerEntry& entry, uint32_t inputs, BlobReader data, WorkArea& area) {
  kind_ = entry.kind;
  outputs_ = entry.outputs;
  if (inputs > kMaxLayerWidth || outputs_ > kMaxLayerWidth) return false;

  switch (kind_) {
    case kAffine:
    case kAffineSigmoid:
    case kAffineLogSoftmax:
      return BuildAffine(inputs, /*groups=*/1, data);
    case kGroupedAffine:
      return BuildAffine(inputs, data.Last<uint32_t>(), data);
    case kByteAffine:
    case kByteAffineSigmoid:
    case kByteAffineLogSoftmax:
      BuildByteAffine(inputs, data);
      return data.ok();
    case kClip:
    case kSigmoid:
      return inputs == outputs_;
    case kAdd:
    case kMultiply:
      return BuildElementWise(inputs, /*values_each=*/1, data);
    case kShiftScale:
      return BuildElementWise(inputs, /*values_each=*/2, data);
    case kSplice:
      return BuildSplice(inputs, data, area);
    case kGather:
      return BuildGather(inputs, data, area);
  }
  return false;
}

bool Layer::BuildAffine(uint32_t inputs, uint32_t groups, BlobReader& data) {
  if (groups == 0 || inputs % groups != 0 || outputs_ % groups != 0) return false;
  weights_ = data.Array<float>((outputs_ / groups) * (inputs / groups));
  biases_ = data.Array<float>(outputs_ / groups);
  return data.ok();
}

void Layer::BuildByteAffine(uint32_t inputs, BlobReader& data) {
  byte_weights_ = data.Array<int8_t>(outputs_ * base::AlignUp<size_t>(inputs, kByteRowAlignment));
  byte_biases_ = data.Array<int32_t>(outputs_);
  byte_scale_ = data.Last<float>() * (1.0 / kFullByte);
}

bool Layer::BuildElementWise(uint32_t inputs, uint32_t values_each, BlobReader& data) {
  weights_ = data.Array<float>(inputs * values_each);
  return data.ok() && inputs == outputs_;
}

bool Layer::BuildSplice(uint32_t inputs, BlobReader& data, WorkArea& area) {
  const auto spacing = data.Next<SpliceData>();
  std::span<FrameSplicer> splicer;
  if (!data.ok() || inputs == 0 || outputs_ % inputs != 0 || !area.Take(splicer, 1)) return false;
  splicer_ = splicer.data();
  return splicer_->Build({.frames = outputs_ / inputs,
                          .width = inputs,
                          .stride = spacing.stride,
                          .offset = spacing.offset},
                         area);
}

bool Layer::BuildGather(uint32_t inputs, BlobReader& data, WorkArea& area) {
  BlobReader counter = data;
  size_t count = 0;
  while (counter.Next<GatherRun>().count != 0) ++count;
  if (!counter.ok() || !area.Take(runs_, count)) return false;

  uint64_t gathered = 0;
  for (GatherRun& run : runs_) {
    run = data.Next<GatherRun>();
    if (!base::Fits(run.offset, run.count, inputs)) return false;
    gathered += run.count;
  }
  return gathered == outputs_;
}

void Layer::Reset() {
  if (splicer_) splicer_->Reset();
}

void Layer::Forward(std::span<const float> in, std::span<float> out) {
  Transform(in, out);
  if (kind_ == kAffineSigmoid || kind_ == kByteAffineSigmoid || kind_ == kSigmoid) Sigmoid(out);
  if (kind_ == kAffineLogSoftmax || kind_ == kByteAffineLogSoftmax) LogSoftmax(out);
}

void Layer::Transform(std::span<const float> in, std::span<float> out) {
  switch (kind_) {
    case kAffine:
    case kAffineSigmoid:
    case kAffineLogSoftmax:
    case kGroupedAffine:
      return Affine(in, out);
    case kByteAffine:
    case kByteAffineSigmoid:
    case kByteAffineLogSoftmax:
      return ByteAffine(in, out);
    case kClip:
      std::ranges::transform(in, out.begin(), [](float x) { return std::clamp(x, 0.0f, 1.0f); });
      return;
    case kSigmoid:
      std::ranges::copy(in, out.begin());
      return;
    case kAdd:
      return dsp::vf_scale_sum2(in, 1, weights_, 1, out);
    case kMultiply:
      return dsp::vf_mul(in, weights_, out);
    case kShiftScale:
      for (size_t i = 0; i < out.size(); ++i)
        out[i] = (in[i] + weights_[2 * i]) * weights_[2 * i + 1];
      return;
    case kSplice:
      splicer_->Splice(in, out);
      return;
    case kGather:
      return Gather(in, out);
  }
}

void Layer::Affine(std::span<const float> in, std::span<float> out) const {
  const size_t groups = base::DivideOrZero(out.size(), biases_.size());
  for (size_t group = 0; group < groups; ++group) {
    const size_t width = in.size() / groups;
    const std::span results = out.subspan(group * biases_.size(), biases_.size());
    std::ranges::copy(biases_, results.begin());
    dsp::sgemv_rowmajor(weights_, in.subspan(group * width, width), results);
  }
}

/// The inputs should lie between 0 and 1; of others only the low byte counts.
void Layer::ByteAffine(std::span<const float> in, std::span<float> out) const {
  std::array<uint8_t, kMaxLayerWidth> bytes{};
  std::ranges::transform(in, bytes.begin(), [](float x) {
    return static_cast<uint8_t>(base::SaturateCast<int32_t>(std::round(x * kFullByte)));
  });

  const size_t row_length = base::AlignUp(in.size(), kByteRowAlignment);
  for (size_t row = 0; row < out.size(); ++row) {
    const int8_t* const weights = byte_weights_.data() + row * row_length;
    int32_t sum = 0;
    for (size_t i = 0; i < row_length; ++i) sum += weights[i] * bytes[i];
    out[row] = byte_scale_ * base::WrappingAdd(sum, byte_biases_[row]);
  }
}

void Layer::Gather(std::span<const float> in, std::span<float> out) const {
  auto next = out.begin();
  for (const GatherRun& run : runs_)
    next = std::ranges::copy(in.subspan(run.offset, run.count), next).out;
}

}  // namespace keyword
