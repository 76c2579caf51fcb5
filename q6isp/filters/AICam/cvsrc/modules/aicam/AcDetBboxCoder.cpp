// The coarse-to-fine box decoder. Per scale and anchor: seed the stack with the coarsest objectness
// level's cells, pop cells and push the four finer cells below each one that passes, and score,
// decode and give angles to the full-map cells that pass. Rows of every view are channel-major
// (channel c of a K-channel output occupies rows c·H to c·H + H − 1). A read whose row or column
// would lie outside its view skips the cell: the views are sized by the network's descriptions,
// which the configuration only promises to match.
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetBboxCoder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

/// The signed byte at (row, x) of `view`; the caller has checked both against the view.
int8_t Raw(const BmBuffer& view, uint32_t row, uint32_t x) {
  return static_cast<int8_t>(view.data[static_cast<size_t>(row) * view.stride + x]);
}

bool Inside(const BmBuffer& view, uint64_t lastRow, uint32_t x) {
  return view.data != nullptr && lastRow < view.height && x < view.width;
}

/// The bytes of one column at rows first, first + step, ... (a cell's channels), read in order.
class Column {
 public:
  Column(const BmBuffer& view, uint32_t firstRow, uint32_t rowStep, uint32_t x)
      : at_(view.data + static_cast<size_t>(firstRow) * view.stride + x),
        step_(static_cast<size_t>(rowStep) * view.stride) {}
  int8_t Next() {
    const auto value = static_cast<int8_t>(*at_);
    at_ += step_;
    return value;
  }

 private:
  const uint8_t* at_;
  size_t step_;
};

/// One scale's views and sizes, fixed for all its anchors.
struct Scale {
  uint32_t index;
  uint32_t anchors;      ///< A.
  uint32_t firstAnchor;  ///< g of anchor 0.
  bool split;
  const BmBuffer* primary;
  float primaryScale;
  uint32_t primaryChannels;  ///< Per anchor.
  const BmBuffer* secondary;
  float secondaryScale;
  uint32_t secondaryChannels;
  uint32_t mapHeight;  ///< H.
  uint32_t fullLevel;  ///< L0, an objectness index.
  uint32_t coarseLevel;
  uint32_t rowsPerAnchor[kAcDetMaxObjectness];  ///< Of each of the scale's levels.
  /// Unsplit: the channels that match foregroundChannel[s][k] for k = 0, 1, ... in channel order
  /// (the whole list when it ascends), and how many there are. The match depends on the list
  /// alone, so it is made once a scale.
  uint32_t foregroundChannel[kAcDetMaxForeground];
  uint32_t numForeground;
  /// The foreground channels are one run and the scale is normal and positive: scaling keeps the
  /// order of distinct bytes, so the margin's maxima can be found on the bytes, a run at a time.
  bool byteMargin;
  /// The smallest logit threshold of the foreground channels' class ids: a margin below it fails
  /// whichever channel is the best, so the best one need not be known.
  float leastLogit;
};

/// One anchor's class channels in a scale whose margin is found on the bytes: channel c of cell
/// (x, y) lies at base + y · stride + x + c · step.
struct AnchorClasses {
  const uint8_t* base;
  size_t stride;
  size_t step;
  uint32_t rows;  ///< Cells of a lower y have every channel inside the view.
  uint32_t width;
};

/// The winner of a cell's class channels.
struct ClassScore {
  uint32_t k;  ///< Foreground channel index.
  float p;
};

class Decoder {
 public:
  Decoder(const AcDetNodeConfig& config, const float* logitThresholds,
          const AcDetOutputViews& views, const float* anchorWidths, const float* anchorHeights,
          bool useLowThresholds, const AcDetBboxCoderOutput& output)
      : config_(config),
        logit_(logitThresholds),
        probability_(useLowThresholds ? config.lowScoreThreshold : config.highScoreThreshold),
        views_(views),
        anchorWidths_(anchorWidths),
        anchorHeights_(anchorHeights),
        out_(output) {}

  uint32_t Run() {
    out_.stack->top = -1;
    if (out_.capacity == 0) return 0;
    uint32_t firstAnchor = 0;
    for (uint32_t s = 0; s < config_.numScales; ++s) {
      const Scale scale = ScaleOf(s, firstAnchor);
      firstAnchor += scale.anchors;
      if (scale.mapHeight == 0) continue;
      for (uint32_t a = 0; a < scale.anchors; ++a) {
        if (SearchAnchor(scale, a)) return count_;
      }
    }
    return count_;
  }

 private:
  Scale ScaleOf(uint32_t s, uint32_t firstAnchor) const;
  /// Steps 2 and 3 for anchor a; true once the candidate array is full.
  bool SearchAnchor(const Scale& scale, uint32_t a);
  void Push(uint32_t level, uint32_t x, uint32_t y);
  /// Steps 3a and 3b: the cell lies inside its level and its objectness passes.
  bool Passes(const Scale& scale, uint32_t a, const AcLocation& cell) const;
  /// Step 3d for a full-map cell that passed; true once the candidate array is full.
  bool VisitFullMapCell(const Scale& scale, uint32_t a, uint32_t x, uint32_t y);
  /// Steps 4 to 10, kept out of line so that the cells rejected before them cost no more than
  /// their test; true once the candidate array is full.
  [[gnu::noinline]] bool ScoreAndDecode(const Scale& scale, uint32_t a, uint32_t x, uint32_t y);
  AnchorClasses ClassesOf(const Scale& scale, uint32_t a) const;
  /// Whether step 4 rejects the cell whichever of its foreground channels is the best: outside
  /// the view, or a margin below every foreground class's logit threshold. Most cells of a busy
  /// frame end here, before their channels are read a second time.
  bool SurelyRejected(const Scale& scale, uint32_t x, uint32_t y) const;
  /// Steps 4 to 6: the cell's class and probability, or nothing when it is rejected.
  bool ScoreCell(const Scale& scale, uint32_t a, uint32_t x, uint32_t y, ClassScore& score) const;
  bool ScoreUnsplit(const Scale& scale, uint32_t a, uint32_t x, uint32_t y,
                    ClassScore& score) const;
  bool ScoreSplit(const Scale& scale, uint32_t a, uint32_t x, uint32_t y, ClassScore& score) const;
  /// Steps 7 to 9 into the next candidate; false when the box rows lie outside the view.
  bool DecodeCell(const Scale& scale, uint32_t a, uint32_t x, uint32_t y, const ClassScore& score);
  /// The angle of the most probable bin of `bins` values of one anchor group.
  bool Angle(const BmBuffer& view, float viewScale, const Scale& scale, uint32_t group,
             uint32_t bins, uint32_t x, uint32_t y, const BmBuffer& probabilities,
             const int32_t* angles, float& angle) const;

  const AcDetNodeConfig& config_;
  const float* logit_;
  const float* probability_;
  const AcDetOutputViews& views_;
  const float* anchorWidths_;
  const float* anchorHeights_;
  const AcDetBboxCoderOutput& out_;
  AnchorClasses classes_{};  ///< Of the anchor being searched, when its scale's margin is on bytes.
  uint32_t count_ = 0;
};

Scale Decoder::ScaleOf(uint32_t s, uint32_t firstAnchor) const {
  Scale scale{};
  scale.index = s;
  scale.anchors = config_.numAnchors[s];
  scale.firstAnchor = firstAnchor;
  scale.split = s < config_.numSplitScales;
  if (scale.split) {
    scale.primary = &views_.classes[AcDetOutputIndex::SplitPrimary(s)];
    scale.primaryScale = views_.classScales[AcDetOutputIndex::SplitPrimary(s)];
    scale.primaryChannels = config_.numForegroundChannels[s];
    scale.secondary = &views_.classes[AcDetOutputIndex::SplitSecondary(s)];
    scale.secondaryScale = views_.classScales[AcDetOutputIndex::SplitSecondary(s)];
    scale.secondaryChannels = config_.numSecondaryChannels;
  } else {
    const uint32_t index = AcDetOutputIndex::Class(s, config_.numSplitScales);
    scale.primary = &views_.classes[index];
    scale.primaryScale = views_.classScales[index];
    scale.primaryChannels = config_.numClasses;
    const uint32_t* list = config_.foregroundChannel[s];
    for (uint32_t c = 0, k = 0; c < scale.primaryChannels && k < config_.numForegroundChannels[s];
         ++c) {
      if (c == list[k]) scale.foregroundChannel[k++] = c;
      scale.numForeground = k;
    }
    bool run = scale.numForeground != 0;
    for (uint32_t k = 1; k < scale.numForeground; ++k) {
      run = run && scale.foregroundChannel[k] == scale.foregroundChannel[0] + k;
    }
    scale.byteMargin = run && scale.primaryScale >= FLT_MIN;
    scale.leastLogit = std::numeric_limits<float>::infinity();
    for (uint32_t k = 0; k < scale.numForeground; ++k) {
      scale.leastLogit = std::min(scale.leastLogit, logit_[config_.classId[k]]);
    }
  }
  const uint64_t rowsPerMap = uint64_t{scale.primaryChannels} * scale.anchors;
  scale.mapHeight = rowsPerMap == 0 ? 0 : static_cast<uint32_t>(scale.primary->height / rowsPerMap);
  scale.fullLevel = config_.objectnessStart[s];
  scale.coarseLevel = scale.fullLevel + config_.objectnessLevels[s] - 1;
  for (uint32_t level = scale.fullLevel; level <= scale.coarseLevel && scale.anchors != 0;
       ++level) {
    scale.rowsPerAnchor[level] = views_.objectness[level].height / scale.anchors;
  }
  return scale;
}

void Decoder::Push(uint32_t level, uint32_t x, uint32_t y) {
  AcLocationStack& stack = *out_.stack;
  if (stack.top + 1 >= stack.capacity) return;  // full: the cell is dropped
  stack.entries[++stack.top] = AcLocation{.level = level, .x = x, .y = y};
}

bool Decoder::SearchAnchor(const Scale& scale, uint32_t a) {
  AcLocationStack& stack = *out_.stack;
  if (scale.byteMargin) classes_ = ClassesOf(scale, a);
  const BmBuffer& coarse = views_.objectness[scale.coarseLevel];
  if (scale.anchors <= coarse.height && coarse.width != 0) {
    const uint32_t rows = coarse.height / scale.anchors;
    for (uint32_t y = 0; y < rows; ++y) {
      for (uint32_t x = 0; x < coarse.width; ++x) Push(scale.coarseLevel, x, y);
    }
  }
  while (stack.top >= 0) {
    const AcLocation cell = stack.entries[stack.top--];
    if (!Passes(scale, a, cell)) continue;
    if (cell.level == scale.fullLevel) {
      if (VisitFullMapCell(scale, a, cell.x, cell.y)) return true;
      continue;
    }
    const uint32_t x = 2 * cell.x, y = 2 * cell.y, finer = cell.level - 1;
    if (finer == scale.fullLevel && int64_t{stack.top} + 4 < stack.capacity) {
      // The four full-map cells would all be pushed and then popped next, the last pushed first,
      // pushing nothing themselves: visit them now, in that order.
      const AcLocation below[4] = {
          {finer, x + 1, y + 1}, {finer, x, y + 1}, {finer, x + 1, y}, {finer, x, y}};
      for (const AcLocation& full : below) {
        if (Passes(scale, a, full) && VisitFullMapCell(scale, a, full.x, full.y)) return true;
      }
      continue;
    }
    Push(finer, x, y);
    Push(finer, x + 1, y);
    Push(finer, x, y + 1);
    Push(finer, x + 1, y + 1);
  }
  return false;
}

bool Decoder::Passes(const Scale& scale, uint32_t a, const AcLocation& cell) const {
  const BmBuffer& level = views_.objectness[cell.level];
  const uint32_t rowsPerAnchor = scale.rowsPerAnchor[cell.level];
  if (cell.y >= rowsPerAnchor || cell.x >= level.width) return false;
  const float objectness =
      views_.objectnessScales[cell.level] * Raw(level, a * rowsPerAnchor + cell.y, cell.x);
  return objectness > config_.objectnessThreshold[scale.index];
}

AnchorClasses Decoder::ClassesOf(const Scale& scale, uint32_t a) const {
  const BmBuffer& view = *scale.primary;
  const uint64_t channels = config_.numClasses;
  // Cell y's last channel lies in row (a · channels + channels − 1) · H + y.
  const uint64_t lastRowAtZero = (a * channels + channels - 1) * scale.mapHeight;
  const uint64_t rows =
      view.data == nullptr || lastRowAtZero >= view.height ? 0 : view.height - lastRowAtZero;
  return AnchorClasses{
      .base = view.data == nullptr
                  ? nullptr
                  : view.data + static_cast<size_t>(a * channels * scale.mapHeight) * view.stride,
      .stride = view.stride,
      .step = static_cast<size_t>(scale.mapHeight) * view.stride,
      .rows = static_cast<uint32_t>(std::min<uint64_t>(rows, UINT32_MAX)),
      .width = view.width,
  };
}

bool Decoder::SurelyRejected(const Scale& scale, uint32_t x, uint32_t y) const {
  const AnchorClasses& v = classes_;
  if (y >= v.rows || x >= v.width) return true;  // as the full test, which finds it outside
  const uint8_t* at = v.base + y * v.stride + x;
  const uint32_t first = scale.foregroundChannel[0];
  const uint32_t end = first + scale.numForeground;
  int other = INT32_MIN, foreground = INT32_MIN;
  for (uint32_t c = 0; c < first; ++c, at += v.step) {
    other = std::max<int>(other, static_cast<int8_t>(*at));
  }
  for (uint32_t c = first; c < end; ++c, at += v.step) {
    foreground = std::max<int>(foreground, static_cast<int8_t>(*at));
  }
  for (uint32_t c = end; c < config_.numClasses; ++c, at += v.step) {
    other = std::max<int>(other, static_cast<int8_t>(*at));
  }
  if (other == INT32_MIN) return false;  // every channel a foreground one: the test passes
  return scale.primaryScale * static_cast<float>(foreground) -
             scale.primaryScale * static_cast<float>(other) <
         scale.leastLogit;
}

bool Decoder::VisitFullMapCell(const Scale& scale, uint32_t a, uint32_t x, uint32_t y) {
  if (scale.byteMargin && SurelyRejected(scale, x, y)) return false;
  return ScoreAndDecode(scale, a, x, y);
}

bool Decoder::ScoreAndDecode(const Scale& scale, uint32_t a, uint32_t x, uint32_t y) {
  ClassScore score{};
  if (!ScoreCell(scale, a, x, y, score)) return false;
  if (!DecodeCell(scale, a, x, y, score)) return false;
  return count_ >= out_.capacity;
}

bool Decoder::ScoreCell(const Scale& scale, uint32_t a, uint32_t x, uint32_t y,
                        ClassScore& score) const {
  const bool passed =
      scale.split ? ScoreSplit(scale, a, x, y, score) : ScoreUnsplit(scale, a, x, y, score);
  // Step 6: the probability must pass the selected set's threshold of its class id.
  return passed && score.p > probability_[config_.classId[score.k]];
}

bool Decoder::ScoreUnsplit(const Scale& scale, uint32_t a, uint32_t x, uint32_t y,
                           ClassScore& score) const {
  const BmBuffer& view = *scale.primary;
  const uint32_t channels = config_.numClasses;
  const uint32_t firstRow = a * channels * scale.mapHeight + y;
  if (!Inside(view, firstRow + uint64_t{channels - 1} * scale.mapHeight, x)) return false;
  const uint32_t* foreground = scale.foregroundChannel;
  const uint32_t numForeground = scale.numForeground;
  constexpr uint32_t kNone = ~0u;
  // Step 4: the margin of the best foreground value (the first maximum) over the best other one.
  float bestForeground = kMinusInfinity, bestOther = kMinusInfinity;
  uint32_t best = 0, k = 0, next = numForeground != 0 ? foreground[0] : kNone;
  Column column(view, firstRow, scale.mapHeight, x);
  if (scale.byteMargin) {
    const uint32_t first = foreground[0];
    int rawForeground = INT32_MIN, rawOther = INT32_MIN;
    for (uint32_t c = 0; c < first; ++c) rawOther = std::max<int>(rawOther, column.Next());
    for (uint32_t j = 0; j < numForeground; ++j) {
      const int raw = column.Next();
      if (raw > rawForeground) {
        rawForeground = raw;
        best = j;
      }
    }
    for (uint32_t c = first + numForeground; c < channels; ++c) {
      rawOther = std::max<int>(rawOther, column.Next());
    }
    bestForeground = scale.primaryScale * static_cast<float>(rawForeground);
    if (rawOther != INT32_MIN) bestOther = scale.primaryScale * static_cast<float>(rawOther);
  } else {
    for (uint32_t c = 0; c < channels; ++c) {
      const float value = scale.primaryScale * column.Next();
      if (c != next) {
        if (value > bestOther) bestOther = value;
        continue;
      }
      if (value > bestForeground) {
        bestForeground = value;
        best = k;
      }
      ++k;
      next = k < numForeground ? foreground[k] : kNone;
    }
  }
  const bool anyOther = channels > numForeground;
  if (anyOther && bestForeground - bestOther < logit_[config_.classId[best]]) return false;
  // Step 5: the largest foreground share of the softmax over all channels.
  float sum = 0, bestExp = 0;
  k = 0;
  best = 0;
  next = numForeground != 0 ? foreground[0] : kNone;
  Column again(view, firstRow, scale.mapHeight, x);
  for (uint32_t c = 0; c < channels; ++c) {
    const float e = std::exp(scale.primaryScale * again.Next());
    sum += e;
    if (c != next) continue;
    if (e > bestExp) {
      bestExp = e;
      best = k;
    }
    ++k;
    next = k < numForeground ? foreground[k] : kNone;
  }
  score = ClassScore{.k = best, .p = bestExp / sum};
  return true;
}

bool Decoder::ScoreSplit(const Scale& scale, uint32_t a, uint32_t x, uint32_t y,
                         ClassScore& score) const {
  const BmBuffer& primary = *scale.primary;
  const BmBuffer& secondary = *scale.secondary;
  const uint32_t H = scale.mapHeight;
  const uint32_t primaryRow = a * scale.primaryChannels * H + y;
  const uint32_t secondaryRow = a * scale.secondaryChannels * H + y;
  if (scale.secondaryChannels == 0 ||
      !Inside(primary, primaryRow + uint64_t{scale.primaryChannels - 1} * H, x) ||
      !Inside(secondary, secondaryRow + uint64_t{scale.secondaryChannels - 1} * H, x)) {
    return false;
  }
  // Step 4 on raw values: the first maximum of each view.
  int bestPrimary = std::numeric_limits<int>::min(), bestSecondary = bestPrimary;
  uint32_t best = 0;
  for (uint32_t k = 0; k < scale.primaryChannels; ++k) {
    const int raw = Raw(primary, primaryRow + k * H, x);
    if (raw > bestPrimary) {
      bestPrimary = raw;
      best = k;
    }
  }
  for (uint32_t c = 0; c < scale.secondaryChannels; ++c) {
    const int raw = Raw(secondary, secondaryRow + c * H, x);
    if (raw > bestSecondary) bestSecondary = raw;
  }
  const float primaryValue = scale.primaryScale * static_cast<float>(bestPrimary);
  const float secondaryValue = scale.secondaryScale * static_cast<float>(bestSecondary);
  if (primaryValue - secondaryValue < logit_[config_.classId[best]]) return false;
  // Step 5: the winner's share of the primary channels and the best secondary one, summed in
  // that order.
  float sum = 0;
  for (uint32_t k = 0; k < scale.primaryChannels; ++k) {
    sum += std::exp(scale.primaryScale * Raw(primary, primaryRow + k * H, x));
  }
  sum += std::exp(secondaryValue);
  score = ClassScore{.k = best, .p = std::exp(primaryValue) / sum};
  return true;
}

bool Decoder::DecodeCell(const Scale& scale, uint32_t a, uint32_t x, uint32_t y,
                         const ClassScore& score) {
  const uint32_t s = scale.index;
  const uint32_t H = scale.mapHeight;
  const BmBuffer& boxes = views_.boxes[s];
  const uint32_t boxRow = 4 * a * H + y;
  if (!Inside(boxes, boxRow + uint64_t{3} * H, x)) return false;
  const uint32_t g = scale.firstAnchor + a;
  const float inputWidth = static_cast<float>(config_.input.width);
  const float inputHeight = static_cast<float>(config_.input.height);
  // Step 7: the anchor's centre and size, normalised, and the box relative to them.
  const float cx = (config_.anchorOffsetX[s] + config_.anchorStride[s] * x) / inputWidth;
  const float cy = (config_.anchorOffsetY[s] + config_.anchorStride[s] * y) / inputHeight;
  const float aw = anchorWidths_[g] / inputWidth;
  const float ah = anchorHeights_[g] / inputHeight;
  float d[4];
  for (uint32_t j = 0; j < 4; ++j) d[j] = views_.boxScales[s] * Raw(boxes, boxRow + j * H, x);
  const float centreX = cx + aw * d[0];
  const float centreY = cy + ah * d[1];
  const float width = aw * std::exp(d[2]);
  const float height = ah * std::exp(d[3]);
  AcDetBboxCoderRect rect{};
  rect.x0 = centreX - width / 2;
  rect.x1 = rect.x0 + width;
  rect.y0 = centreY - height / 2;
  rect.y1 = rect.y0 + height;
  // Step 8.
  rect.classId = config_.classId[score.k];
  rect.score = score.p;
  rect.square = std::fabs(anchorWidths_[g] - anchorHeights_[g]) < FLT_EPSILON ? 1 : 0;
  const float dx = (centreX - cx) / aw;
  const float dy = (centreY - cy) / ah;
  rect.sortKey = (1 - score.p) + std::sqrt(dx * dx + dy * dy);
  // Step 9: head angles for square face anchors only.
  if (rect.classId == 1 && rect.square != 0) {
    const uint32_t group = a / kAcDetAnchorGroup;
    if (!Angle(views_.rolls[s], views_.rollScales[s], scale, group, config_.numRollBins, x, y,
               *out_.rollProbabilities, config_.rollAngle, rect.roll) ||
        !Angle(views_.yaws[s], views_.yawScales[s], scale, group, config_.numYawBins, x, y,
               *out_.yawProbabilities, config_.yawAngle, rect.yaw)) {
      return false;
    }
  }
  out_.candidates[count_++] = rect;  // step 10
  return true;
}

bool Decoder::Angle(const BmBuffer& view, float viewScale, const Scale& scale, uint32_t group,
                    uint32_t bins, uint32_t x, uint32_t y, const BmBuffer& probabilities,
                    const int32_t* angles, float& angle) const {
  if (bins == 0) {
    angle = static_cast<float>(angles[0]);
    return true;
  }
  const uint32_t H = scale.mapHeight;
  const uint32_t firstRow = group * bins * H + y;
  if (!Inside(view, firstRow + uint64_t{bins - 1} * H, x)) return false;
  auto* p = reinterpret_cast<float*>(probabilities.data);
  float largest = kMinusInfinity;
  for (uint32_t b = 0; b < bins; ++b) {
    p[b] = viewScale * Raw(view, firstRow + b * H, x);
    if (p[b] > largest) largest = p[b];
  }
  float sum = 0;
  for (uint32_t b = 0; b < bins; ++b) {
    p[b] = std::exp(p[b] - largest);
    sum += p[b];
  }
  uint32_t bin = 0;
  for (uint32_t b = 0; b < bins; ++b) {
    p[b] /= sum;
    if (b > 0 && p[b] > p[bin]) bin = b;
  }
  angle = static_cast<float>(angles[bin]);
  return true;
}

}  // namespace

// Kept out of line, also under link-time optimisation, so that its budget can be measured apart.
[[gnu::noinline]] uint32_t acDetBboxCoderDecodeAll(
    const AcDetNodeConfig& config, const float logitThresholds[kAcDetNumClassIds],
    const AcDetOutputViews& views, const float* anchorWidths, const float* anchorHeights,
    uint32_t /*anchorCount*/, bool useLowThresholds, const AcDetBboxCoderOutput& output) {
  Decoder decoder(config, logitThresholds, views, anchorWidths, anchorHeights, useLowThresholds,
                  output);
  return decoder.Run();
}
