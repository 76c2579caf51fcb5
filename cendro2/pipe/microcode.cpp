// SYNTHETIC. The hardware's microcode comes from its maker; these stand-ins have the sizes of the
// real images, a label that names unit and kind, and a filler. Replace this file to ship the real
// images: nothing else depends on their content.
#include "cendro2/pipe/microcode.h"

#include <array>
#include <bit>
#include <cstring>

namespace cendro {
namespace {

using wire::McpuImageKind;
using wire::McpuUnit;

// Evaluated at compile time in MakeImage, where the result sizes the array. A kind outside the
// enumeration gives 0.
constexpr uint32_t SizeOf(McpuUnit unit, McpuImageKind kind) {
  const wire::McpuImages& images = wire::LayoutOf(unit).images;
  switch (kind) {
    case McpuImageKind::kAvc:
      return images.avc;
    case McpuImageKind::kHevc:
      return images.hevc;
    case McpuImageKind::kHevcAlternate:
      return images.hevc_alternate;
  }
  return 0;
}

template <McpuUnit kUnit, McpuImageKind kKind>
constexpr auto MakeImage() {
  // Where the layout lists size 0 for this kind the array is empty, and the loop below writes
  // nothing.
  std::array<std::byte, SizeOf(kUnit, kKind)> image{};
  const wire::MicrocodeLabel label{.magic = {'M', 'C', 'O', 'D'},
                                   .unit = static_cast<uint8_t>(kUnit),
                                   .kind = kKind,
                                   .reserved = {},
                                   .size = SizeOf(kUnit, kKind)};
  const auto bytes = std::bit_cast<std::array<std::byte, sizeof label>>(label);
  // The label comes first, cut short if the image is smaller than it; the rest follows the index,
  // wrapped to a byte: at i = 100, 700 + 90 = 790 gives 22.
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = i < bytes.size() ? bytes[i] : std::byte(static_cast<uint8_t>(i * 7 + 0x5A));
  return image;
}

// One array for a pair of unit and kind, with static storage, so spans over it stay valid for the
// whole run.
template <McpuUnit kUnit, McpuImageKind kKind>
constexpr auto kImage = MakeImage<kUnit, kKind>();

template <McpuUnit kUnit>
std::span<const std::byte> ImageOf(McpuImageKind kind) {
  constexpr auto& avc = kImage<kUnit, McpuImageKind::kAvc>;
  constexpr auto& hevc = kImage<kUnit, McpuImageKind::kHevc>;
  constexpr auto& alternate = kImage<kUnit, McpuImageKind::kHevcAlternate>;
  switch (kind) {
    case McpuImageKind::kAvc:
      return avc;
    case McpuImageKind::kHevc:
      return hevc;
    case McpuImageKind::kHevcAlternate:
      return alternate;
  }
  return {};
}

using ImageTable = std::span<const std::byte> (*)(McpuImageKind);
// Indexed by the unit's numeric value, so entry i must belong to the unit numbered i; a swapped
// pair would hand out the wrong image without an error. If kMcpuUnits grows, add the entry here: a
// slot left out is a null pointer that still passes the bounds check in MicrocodeImage.
constexpr std::array<ImageTable, wire::kMcpuUnits> kTables{
    ImageOf<McpuUnit::kMbInput>,   ImageOf<McpuUnit::kIntraEst>,
    ImageOf<McpuUnit::kMotionEst>, ImageOf<McpuUnit::kModeDecision>,
    ImageOf<McpuUnit::kReconLuma>, ImageOf<McpuUnit::kReconChroma>,
    ImageOf<McpuUnit::kCavlc>,     ImageOf<McpuUnit::kMd5>,
    ImageOf<McpuUnit::kRcr5>,      ImageOf<McpuUnit::kBef5>,
    ImageOf<McpuUnit::kSeb5>};

}  // namespace

std::span<const std::byte> MicrocodeImage(McpuUnit unit, McpuImageKind kind) {
  const auto index = static_cast<uint32_t>(unit);
  return index < kTables.size() ? kTables[index](kind) : std::span<const std::byte>{};
}

}  // namespace cendro
