// The encoder pipe's eleven micro-processor units: where their memories and control registers lie,
// their interrupt lines, and the sizes of the microcode images that each loads. The firmware's
// drivers and the rig's model both read this table.
#pragma once

#include <array>
#include <cstdint>

namespace cendro::wire {

enum class McpuUnit : uint32_t {
  kMbInput = 0,
  kIntraEst = 1,
  kMotionEst = 2,
  kModeDecision = 3,
  kReconLuma = 4,
  kReconChroma = 5,
  kCavlc = 6,
  kMd5 = 7,
  kRcr5 = 8,
  kBef5 = 9,
  kSeb5 = 10,
};
inline constexpr uint32_t kMcpuUnits = 11;

/// Image sizes in bytes; 0 where the unit has no image of that kind.
struct McpuImages {
  uint32_t avc;
  uint32_t hevc;
  uint32_t hevc_alternate;
};

struct McpuUnitLayout {
  const char* object_name;
  const char* interrupt_name;
  uint32_t instruction_window;
  uint32_t data_window;
  uint32_t instruction_size;
  uint32_t data_size;
  uint32_t control_base;
  int line;
  McpuImages images;

  constexpr uint32_t control() const { return control_base + 0x08; }
  constexpr uint32_t control_c() const { return control_base + 0x0C; }
  constexpr uint32_t control_10() const { return control_base + 0x10; }
  constexpr uint32_t interrupt_status() const { return control_base + 0x14; }
  constexpr bool serves_avc() const { return images.avc != 0; }
  constexpr bool serves_hevc() const { return images.hevc != 0; }
};

inline constexpr std::array<McpuUnitLayout, kMcpuUnits> kMcpuLayout{{
    {"MCPU_MbInput",
     "MbInputISRManager",
     0x1160000,
     0x1164000,
     0x3000,
     0x4000,
     0x1168000,
     4,
     {0x13F4, 0x1610, 0x10B4}},
    {"MCPU_IntraEst",
     "IntraEstISRManager",
     0x1240000,
     0x1241000,
     0x1000,
     0x1000,
     0x1242000,
     5,
     {0x3FA, 0, 0}},
    {"MCPU_MotionEst",
     "MotionEstISRManager",
     0x1180000,
     0x1184000,
     0x2000,
     0x3000,
     0x1188000,
     6,
     {0x552, 0x1998, 0x546}},
    {"MCPU_ModeDecision",
     "ModeDecisionISRManager",
     0x1260000,
     0x1261000,
     0x1000,
     0x1000,
     0x1262000,
     7,
     {0x792, 0, 0}},
    {"MCPU_ReconLuma",
     "ReconLumaISRManager",
     0x1280000,
     0x1281000,
     0x1000,
     0x1000,
     0x1282000,
     8,
     {0x512, 0, 0}},
    {"MCPU_ReconChroma",
     "ReconChromaISRManager",
     0x12A0000,
     0x12A1000,
     0x1000,
     0x1000,
     0x12A2000,
     9,
     {0xA7C, 0, 0}},
    {"MCPU_CAVLC",
     "CAVLCISRManager",
     0x12C0000,
     0x12C4000,
     0x1000,
     0x1000,
     0x12C8000,
     13,
     {0xA14, 0, 0}},
    {"MCPU_Md5",
     "MD5ISRManager",
     0x1320000,
     0x1324000,
     0x2000,
     0x2000,
     0x1328000,
     18,
     {0, 0x167C, 0}},
    {"MCPU_Rcr5",
     "RCR5ISRManager",
     0x1360000,
     0x1364000,
     0x1800,
     0x2000,
     0x1368000,
     20,
     {0, 0xF94, 0}},
    {"MCPU_Bef5",
     "BEF5ISRManager",
     0x1380000,
     0x1384000,
     0x1000,
     0x1800,
     0x1388000,
     21,
     {0, 0x540, 0}},
    {"MCPU_Seb5",
     "SEB5ISRManager",
     0x13C0000,
     0x13C4000,
     0x1800,
     0x2000,
     0x13C8000,
     22,
     {0, 0xAF4, 0}},
}};

constexpr const McpuUnitLayout& LayoutOf(McpuUnit unit) {
  return kMcpuLayout[static_cast<uint32_t>(unit)];
}

/// Values of a unit's control register.
namespace mcpu_control {
inline constexpr uint32_t kRun = 1;
inline constexpr uint32_t kHold = 3;
inline constexpr uint32_t kStart = 14;  ///< Stop sets these bits into the current value.
inline constexpr uint32_t kIdle = 0;
}  // namespace mcpu_control

/// The order in which a codec's units are started and written.
inline constexpr std::array<McpuUnit, 7> kAvcUnits{
    McpuUnit::kMbInput,   McpuUnit::kIntraEst,    McpuUnit::kMotionEst, McpuUnit::kModeDecision,
    McpuUnit::kReconLuma, McpuUnit::kReconChroma, McpuUnit::kCavlc};
inline constexpr std::array<McpuUnit, 6> kHevcUnits{McpuUnit::kMbInput, McpuUnit::kMotionEst,
                                                    McpuUnit::kMd5,     McpuUnit::kRcr5,
                                                    McpuUnit::kBef5,    McpuUnit::kSeb5};

/// Sub-sources of a unit's interrupt status that the driver serves.
inline constexpr std::array<unsigned, 2> kMcpuServedSources{8, 12};
/// Read once after sub-source 8 is served, relative to the status register.
inline constexpr uint32_t kMcpuSource8Follow = 0x18;

/// The kinds of microcode image, as a unit's label names them.
enum class McpuImageKind : uint8_t { kAvc = 0, kHevc = 1, kHevcAlternate = 2 };

/// The first bytes of every microcode image that this tree carries: the images are synthetic, and
/// the label lets the board tell which one was loaded.
struct MicrocodeLabel {
  char magic[4];  ///< "MCOD".
  uint8_t unit;
  McpuImageKind kind;
  uint8_t reserved[2];
  uint32_t size;  ///< Of the whole image, in bytes.
};
static_assert(sizeof(MicrocodeLabel) == 12);
inline constexpr char kMicrocodeMagic[4] = {'M', 'C', 'O', 'D'};

}  // namespace cendro::wire
