#include "zizov/voicetrigger/detector/Layer.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "zizov/dsp/vector_kernels.h"

namespace keyword {
namespace {

using enum LayerKind;

/// An 8-bit layer takes its inputs in [0, 1] as 0 to 255.
constexpr float kFullByte = 255;
constexpr double kPerByte = 0.00392156862745098;

/// Padded to whole rows of 16 bytes.
size_t PaddedInputs(uint32_t inputs) { return base::AlignUp<size_t>(inputs, kByteRowAlignment); }

void Sigmoid(std::span<float> values) {
  dsp::vf_neg(values, values);
  dsp::vf_exp(values, values);
  dsp::vf_add_scalar(values, 1, values);
  dsp::vf_recip(values, values);
}

/// y - (max + ln(sum of e^(y - max))); `shares` has the length of `values`.
void LogSoftmax(std::span<float> values, std::span<float> shares) {
  if (values.empty()) return;
  const float largest = std::ranges::max(values);
  dsp::vf_add_scalar(values, -largest, shares);
  dsp::vf_exp(shares, shares);
  float sum = dsp::vf_sum(shares);
  dsp::vf_log({&sum, 1}, {&sum, 1});
  dsp::vf_add_scalar(values, -(largest + sum), values);
}

/// The low byte of round(x x 255); the conversion saturates as the processor's does.
uint8_t Quantised(float x) {
  return static_cast<uint8_t>(base::SaturateCast<int32_t>(std::round(x * kFullByte)));
}

}  // namespace

bool Layer::Build(const LayerEntry& entry, uint32_t inputs, BlobReader data, WorkArea& area) {
  kind_ = entry.kind;
  inputs_ = inputs;
  outputs_ = entry.outputs;
  switch (kind_) {
    case kAffine:
    case kAffineSigmoid:
    case kAffineLogSoftmax:
      return BuildAffine(/*groups=*/1, data);
    case kGroupedAffine:
      return BuildAffine(data.Last<uint32_t>(), data);
    case kByteAffine:
    case kByteAffineSigmoid:
    case kByteAffineLogSoftmax:
      return BuildByteAffine(data);
    case kClip:
    case kSigmoid:
      return inputs_ == outputs_;
    case kAdd:
    case kMultiply:
      return BuildElementWise(/*values_each=*/1, data);
    case kShiftScale:
      return BuildElementWise(/*values_each=*/2, data);
    case kSplice:
      return BuildSplice(data, area);
    case kGather:
      return BuildGather(data, area);
  }
  return false;
}

bool Layer::BuildAffine(uint32_t groups, BlobReader& data) {
  if (!data.ok() || groups == 0 || inputs_ % groups != 0 || outputs_ % groups != 0) return false;
  groups_ = groups;
  weights_ = data.Array<float>(uint64_t{outputs_ / groups} * (inputs_ / groups));
  biases_ = data.Array<float>(outputs_ / groups);
  return data.ok();
}

bool Layer::BuildByteAffine(BlobReader& data) {
  byte_weights_ = data.Array<int8_t>(uint64_t{outputs_} * PaddedInputs(inputs_));
  byte_biases_ = data.Array<int32_t>(outputs_);
  byte_scale_ = static_cast<float>(data.Last<float>() * kPerByte);
  return data.ok();
}

bool Layer::BuildElementWise(uint32_t values_each, BlobReader& data) {
  weights_ = data.Array<float>(uint64_t{inputs_} * values_each);
  return data.ok() && inputs_ == outputs_;
}

bool Layer::BuildSplice(BlobReader& data, WorkArea& area) {
  const auto spacing = data.Next<SpliceData>();
  std::span<FrameSplicer> splicer;
  if (!data.ok() || inputs_ == 0 || outputs_ % inputs_ != 0 || !area.Take(splicer, 1)) return false;
  splicer_ = splicer.data();
  return splicer_->Build({.frames = outputs_ / inputs_,
                          .input_width = inputs_,
                          .latency = FrameSplicer::kAllHistory,
                          .stride = spacing.stride,
                          .offset = spacing.offset},
                         area);
}

bool Layer::BuildGather(BlobReader& data, WorkArea& area) {
  BlobReader counter = data;
  size_t count = 0;
  while (counter.Next<GatherRun>().count != 0) ++count;
  if (!counter.ok() || !area.Take(runs_, count)) return false;

  uint64_t gathered = 0;
  for (GatherRun& run : runs_) {
    run = data.Next<GatherRun>();
    if (!base::Fits(run.offset, run.count, inputs_)) return false;
    gathered += run.count;
  }
  return gathered == outputs_;
}

bool Layer::IsByteAffine() const {
  return kind_ == kByteAffine || kind_ == kByteAffineSigmoid || kind_ == kByteAffineLogSoftmax;
}

bool Layer::EndsInLogSoftmax() const {
  return kind_ == kAffineLogSoftmax || kind_ == kByteAffineLogSoftmax;
}

/// An 8-bit layer's input bytes and accumulators; a log-softmax's shares, which reuse the
/// accumulators.
size_t Layer::scratch_bytes() const {
  const size_t accumulators = size_t{outputs_} * sizeof(float);
  if (IsByteAffine()) return PaddedInputs(inputs_) + accumulators;
  return EndsInLogSoftmax() ? accumulators : 0;
}

void Layer::Reset() {
  if (splicer_) splicer_->Reset();
}

void Layer::Forward(std::span<const float> in, std::span<float> out, std::span<std::byte> scratch) {
  Transform(in, out, scratch);
  if (kind_ == kAffineSigmoid || kind_ == kByteAffineSigmoid || kind_ == kSigmoid) Sigmoid(out);
  if (EndsInLogSoftmax()) {
    const size_t shares_at = IsByteAffine() ? PaddedInputs(inputs_) : 0;
    LogSoftmax(out, {reinterpret_cast<float*>(scratch.data() + shares_at), out.size()});
  }
}

void Layer::Transform(std::span<const float> in, std::span<float> out,
                      std::span<std::byte> scratch) {
  switch (kind_) {
    case kAffine:
    case kAffineSigmoid:
    case kAffineLogSoftmax:
    case kGroupedAffine:
      return Affine(in, out);
    case kByteAffine:
    case kByteAffineSigmoid:
    case kByteAffineLogSoftmax:
      return ByteAffine(in, out, scratch);
    case kClip:
      std::ranges::transform(in, out.begin(),
                             [](float x) { return std::min(std::max(x, 0.0f), 1.0f); });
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

/// Every group shares the weights and biases: y = b, then y += W x.
void Layer::Affine(std::span<const float> in, std::span<float> out) const {
  const size_t width = in.size() / groups_;
  for (size_t group = 0; group < groups_; ++group) {
    const std::span results = out.subspan(group * biases_.size(), biases_.size());
    std::ranges::copy(biases_, results.begin());
    dsp::sgemv_rowmajor(weights_, in.subspan(group * width, width), results);
  }
}

/// acc[j] = sum of weight[j][i] x byte[i] over the padded row, plus bias[j]; y[j] = scale x acc[j].
void Layer::ByteAffine(std::span<const float> in, std::span<float> out,
                       std::span<std::byte> scratch) const {
  const size_t row_length = PaddedInputs(inputs_);
  const std::span bytes(reinterpret_cast<uint8_t*>(scratch.data()), row_length);
  const std::span sums(reinterpret_cast<int32_t*>(scratch.data() + row_length), out.size());
  std::ranges::transform(in, bytes.begin(), Quantised);
  std::ranges::fill(bytes.subspan(in.size()), 0);

  for (size_t row = 0; row < out.size(); ++row) {
    const int8_t* const weights = byte_weights_.data() + row * row_length;
    int32_t sum = 0;
    for (size_t i = 0; i < row_length; ++i) sum += weights[i] * bytes[i];
    sums[row] = base::WrappingAdd(sum, byte_biases_[row]);
  }
  for (size_t row = 0; row < out.size(); ++row) out[row] = byte_scale_ * sums[row];
}

void Layer::Gather(std::span<const float> in, std::span<float> out) const {
  auto next = out.begin();
  for (const GatherRun& run : runs_)
    next = std::ranges::copy(in.subspan(run.offset, run.count), next).out;
}

}  // namespace keyword
