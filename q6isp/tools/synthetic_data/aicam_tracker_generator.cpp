// The AI camera tracker's built-in configuration: the raw 67,672-byte image the tracking node
// installs when its caller gives none, laid out as the node's configuration record. The values
// are the library's defaults; the motion window is the outer product of two 17-point Hann windows
// normalised to a sum of 1 (its centre 1/64), the rest of the window's room zero.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"
#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

// Agrees with the sizes set in DefaultConfig: (128 - 64) / 4 + 1 = 17, from the instance size, the
// exemplar size and the map stride. Change these together.
constexpr uint32_t kMapSide = 17;

// The length check leaves room for the terminator, and strncpy then fills the rest of the field
// with zeros, so no stale bytes enter the image.
void CopyText(char* field, size_t size, const char* text) {
  Require(std::strlen(text) < size, "a name fits its field with its terminator");
  std::strncpy(field, text, size);
}

/// w(i) = 0.5 − 0.5 cos(2πi / 16) across and down, summing to 1.
void FillWindow(float* window) {
  double hann[kMapSide];
  double sum = 0;
  for (uint32_t i = 0; i < kMapSide; ++i) {
    // Dividing by 16 makes the window symmetric: 0 at both ends and 1 at i = 8. The 17 values sum
    // to 8, so the centre of the product is 1 / (8 x 8) = 1/64, and the outermost rows and columns
    // of the map get no weight.
    hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (kMapSide - 1));
    sum += hann[i];
  }
  double total = 0;
  for (uint32_t row = 0; row < kMapSide; ++row) {
    for (uint32_t column = 0; column < kMapSide; ++column) {
      const double value = hann[row] * hann[column] / (sum * sum);
      window[row * kMapSide + column] = static_cast<float>(value);
      total += value;
    }
  }
  Require(std::fabs(total - 1.0) < 1e-12, "the window sums to 1");
  // An exact comparison works because 1/64 is a float without rounding, and narrowing from double
  // absorbs the tiny error of the sum.
  Require(window[8 * kMapSide + 8] == 0.015625f, "the window's centre is 1/64");
}

void FillAssociation(AcTrkObjectAssocParams* p) {
  p->minSimilarity = 0.2f;
  p->context = 0.5f;
  p->minSizeFactor = 0.3f;
  p->sizeBlend = 0.0f;
  p->newDetectionOverlap = 0.7f;
  p->costOverlap = 0.7f;
  p->maxAge[0] = 4;
  p->maxAge[1] = 4;
  p->maxAge[2] = 6;
  p->refreshFromDetection = 1;
}

void FillLossTests(AcTrkLossTestSet* sets) {
  // Filled by position, so reordering the members of AcTrkLossTestSet would silently move these
  // values; the closing {} zeroes the last member.
  sets[0] = {0.25f, 0.05f, 0.45f, 0.13f, 0.8f, 0.1f, 1, {}};  // faces
  sets[1] = {0.25f, 0.05f, 0.5f, 0.11f, 0.85f, 0.1f, 0, {}};  // type 1
  sets[2] = {0.52f, 0.08f, 0.4f, 0.18f, 0.5f, 0.12f, 0, {}};  // every other type
}

void FillProcedureNames(char (*names)[kAcNameSize]) {
  // Starts at 1 so that the index equals the number in the name; entry 0 stays empty from the
  // zeroed configuration.
  for (uint32_t count = 1; count < kAcTrkProcedureNames; ++count) {
    char name[kAcNameSize];
    std::snprintf(name, sizeof name, "procedure_%u", count);
    CopyText(names[count], kAcNameSize, name);
  }
}

AcTrkNodeConfig DefaultConfig() {
  // The zeroing is relied upon: it clears the window's room beyond the 17 x 17 values and entry 0
  // of both procedure name tables.
  AcTrkNodeConfig c{};
  CopyText(c.version, sizeof c.version, "3.7");
  c.mapStride = 4;
  c.unread24 = 4;
  c.windowWeight = 0.25f;
  c.unread32 = 1.04f;
  c.numScales = 1;
  c.scaleFactors[0] = 1.0f;
  c.unread52[0] = 0.8f;
  c.unread52[1] = 0.59f;
  c.instanceSize = 128;
  c.exemplarSize = 64;
  FillWindow(c.window);
  FillAssociation(&c.assocParams);
  FillLossTests(c.lossTests);
  c.maxMisses = 2;
  c.maxResultCount = 10;
  c.maxTrackCount = 10;
  c.searchCrop = {128, 128, 4};
  c.exemplarCrop = {64, 64, 4};
  c.kernel = {36, 1, 128, 7};
  c.scoreMapType = 7;
  c.smScoreMapSize = kMapSide;
  c.secondMapSize = 65;
  c.detectionInterval = 5;
  c.newObjectOverlap = 0.25f;
  c.oldOverlap = 0.5f;
  c.oldCrossClassOverlap = 0.8f;
  c.detectionOverlap = 0.8f;
  c.nonSquareFaceHighScoreThreshold = 0.6f;
  c.nonSquareFaceLowScoreThreshold = 0.4f;
  // Indexed by object type; types 3, 5 and 6 have 0 in both tables. The values repeat the face
  // detector's thresholds, whose 0.6 / 0.4 pair appears above as the non-square face fields, so
  // entry 1 here corresponds to entry 3 there.
  const float high[kAcTrkObjectTypes] = {0.59f, 0.62f, 0.76f, 0, 0.76f, 0, 0};
  const float low[kAcTrkObjectTypes] = {0.4f, 0.3f, 0.3f, 0, 0.3f, 0, 0};
  std::memcpy(c.highScoreThreshold, high, sizeof high);
  std::memcpy(c.lowScoreThreshold, low, sizeof low);
  CopyText(c.searchInputName, sizeof c.searchInputName, "instance_image/q");
  CopyText(c.kernelInputName, sizeof c.kernelInputName, "cc_kernel_input");
  FillProcedureNames(c.exemplarProcedureNames);
  FillProcedureNames(c.crossCorrelationProcedureNames);
  return c;
}

void Generate(DataWriter& writer) {
  const AcTrkNodeConfig config = DefaultConfig();
  std::vector<uint8_t> bytes(sizeof config);
  std::memcpy(bytes.data(), &config, sizeof config);  // both ports are little-endian
  // Stops the tool when a change to the record alters its size, before an image of another length
  // is written.
  Require(bytes.size() == 67672, "the tracker configuration is 67,672 bytes");
  writer.Bytes("kAcTrkNodeConfigDefaultRawData", bytes,
               "Version \"3.7\"; 17 x 17 score maps of 4-pixel cells over 128-pixel search and "
               "64-pixel exemplar inputs; ten objects; the detector every fifth frame.");
}

const Registration kRegistration{
    "aicam_tracker", "The AI camera tracker's built-in configuration (synthetic defaults).",
    &Generate};

}  // namespace
}  // namespace synthetic
