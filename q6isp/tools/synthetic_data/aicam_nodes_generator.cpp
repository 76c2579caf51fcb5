// The AI camera's built-in configurations of the face attribute node (796 bytes) and of the
// saliency node (124 bytes), as the raw little-endian images the nodes install, and the algorithm
// library's commit text. The values are the tables of the nodes' documentation; the names of the
// network outputs and procedures are those of the networks the neural engine runs. The tool checks
// every field's offset as it writes it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "q6isp/tools/synthetic_data/data_writer.h"

namespace synthetic {
namespace {

/// A raw configuration image built field by field at the offsets its record gives.
class RawImage {
 public:
  explicit RawImage(size_t size) : bytes_(size, 0) {}

  template <typename T>
  void Put(size_t offset, T value) {
    Require(offset + sizeof value <= bytes_.size(), "a field lies inside its image");
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
  }
  template <typename T, size_t N>
  void PutAll(size_t offset, const T (&values)[N]) {
    for (size_t i = 0; i < N; ++i) Put(offset + i * sizeof(T), values[i]);
  }
  /// A zero-terminated text in a field of `size` bytes.
  void Text(size_t offset, size_t size, const std::string& text) {
    Require(text.size() < size, "a text leaves room for its terminator");
    Require(offset + size <= bytes_.size(), "a text field lies inside its image");
    std::memcpy(bytes_.data() + offset, text.data(), text.size());
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

constexpr size_t kName = 32;

std::vector<uint8_t> AttributeConfig() {
  RawImage image(796);
  image.Text(0, 20, "1.7.3");
  image.Put<uint32_t>(20, 70);          // smileThreshold, percent
  image.Put<uint32_t>(24, 60);          // blinkThreshold
  image.Put<uint32_t>(28, 10);          // blinkRejectThreshold
  image.PutAll(32, {90.0f, -90.0f});    // yaw bin range, upper and lower end
  image.PutAll(40, {180.0f, -180.0f});  // roll
  image.PutAll(48, {45.0f, -45.0f});    // pitch
  image.Put(56, 28.0f);                 // yawLimit
  image.Put(60, 20.0f);                 // pitchLimit
  image.Put(64, 1.1f);                  // faceScale
  image.PutAll<uint32_t>(68, {128, 128, 4});
  image.PutAll<uint32_t>(80, {1, 1, 1, 1, 1, 1, 1});     // output widths
  image.PutAll<uint32_t>(108, {1, 1, 1, 1, 1, 1, 1});    // output heights
  image.PutAll<uint32_t>(136, {2, 3, 3, 4, 10, 10, 4});  // output channels
  image.PutAll<uint32_t>(164, {0, 0, 0, 0, 0, 0, 1});    // element types
  image.PutAll(192, {0.063269f, 0.047911f, 0.061097f, 0.141597f, 0.253249f, 0.135982f,
                     0.003369f});  // output scales
  const char* const outputs[] = {"conv2d_sm/convolution/q",  "conv2d_lb/convolution/q",
                                 "conv2d_rb/convolution/q",  "conv2d_pitch/convolution/q",
                                 "conv2d_yaw/convolution/q", "conv2d_roll/convolution/q",
                                 "conv2d_eye/convolution/q"};
  for (size_t k = 0; k < 7; ++k) image.Text(220 + k * kName, kName, outputs[k]);
  // Procedure per batch size: none for 0, then "procedure_1" to "procedure_10".
  for (size_t b = 1; b <= 10; ++b) {
    image.Text(444 + b * kName, kName, "procedure_" + std::to_string(b));
  }
  return image.bytes();
}

std::vector<uint8_t> SaliencyConfig() {
  RawImage image(124);
  image.Text(0, 20, "4");
  // Input and output descriptions: height, width, channels, element type, scale, zero point.
  image.PutAll<uint32_t>(20, {448, 608, 4, 1});
  image.Put(36, 1.0f);
  image.Put<int32_t>(40, 0);
  image.PutAll<uint32_t>(44, {56, 76, 1, 0});
  image.Put(60, 1.0f);
  image.Put<int32_t>(64, 0);
  image.Put(68, 0.007647f);  // outputScale
  image.Text(72, kName, "G_96/Conv_4/Conv2D/q");
  image.Put(104, 0.15f);        // edgeGain
  image.Put(108, 0.1f);         // edgeTolerance
  image.Put(112, 0.5f);         // probabilityOffset
  image.Put<uint8_t>(116, 63);  // regionThreshold
  image.Put<uint8_t>(117, 40);  // countThreshold
  image.Put(120, 0.2f);         // confidenceExponent
  return image.bytes();
}

void Generate(DataWriter& writer) {
  writer.Bytes("kAcAttrNodeConfigDefaultRawData", AttributeConfig(),
               "The face attribute node's configuration, 796 bytes.");
  writer.Bytes("kAcSaliencyNodeConfigDefaultRawData", SaliencyConfig(),
               "The saliency node's configuration, 124 bytes.");
  writer.Comment("The algorithm library's commit text, which every node stamps into its result.");
  writer.Raw("inline constexpr char kAcCommitHash[] = \"1ccfab15\";");
}

const Registration kRegistration{
    "aicam_nodes",
    "The AI camera's built-in attribute and saliency node configurations and the algorithm "
    "library's commit text (synthetic values where no network maker's data exist).",
    &Generate};

}  // namespace
}  // namespace synthetic
