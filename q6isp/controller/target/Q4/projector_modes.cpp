#include "q6isp/controller/target/Q4/projector_modes.h"

#include <cstring>

namespace q6isp::controller {
namespace {

constexpr uint16_t kHighCurrentNone = 0xFFFF;
constexpr uint32_t kLUTEntryOfSecondMode = 1;

constexpr uint32_t PulsesValid() {
  return static_cast<uint32_t>(ProjectorMode::kPulsesValid.mask());
}

/// A host current that lights its pulse: not 0 and not the all-ones "none".
constexpr bool Lit(int32_t current, int32_t none) { return current != 0 && current != none; }

}  // namespace

uint32_t ProjectorAttributeFlags(uint32_t attribute) {
  uint64_t code = 0;
  switch (attribute) {
    case 0x10000:
      code = 0xC;
      break;
    case 0x20000:
      code = 0xA;
      break;
    case 0x40000:
      code = 0x9;
      break;
    default:
      break;
  }
  return static_cast<uint32_t>(ProjectorMode::kAttributeValid.mask() |
                               ProjectorMode::kAttribute.of(code));
}

ProjectorMode ProjectorParamsMode(const wire::sCIspCmdChProjectorParamsSet& command) {
  ProjectorMode mode{};
  mode.lutEntry = command.mode == wire::sCIspCmdChProjectorParamsSet::kSecondEntryMode
                      ? kLUTEntryOfSecondMode
                      : 0;
  for (size_t i = 0; i < 3; ++i) {
    mode.pulses[i].delay = command.delay;
    mode.pulses[i].width = command.width;
  }
  const int16_t low = command.lowCurrent;
  const uint16_t high = command.highCurrent;
  const int16_t flood = command.floodCurrent;
  if (Lit(low, -1)) mode.pulses[0].current = static_cast<uint32_t>(low);
  if (Lit(high, kHighCurrentNone)) mode.pulses[1].current = high;
  if (Lit(flood, -1)) mode.pulses[2].current = static_cast<uint32_t>(flood);
  mode.flags = PulsesValid();
  return mode;
}

ProjectorMode ProjectorLUTEntryParamMode(const wire::sCIspCmdChProjectorLUTEntryParam& command) {
  ProjectorMode mode{};
  mode.lutEntry = uint32_t{command.entry};
  mode.flags = PulsesValid();
  for (size_t i = 0; i < ProjectorMode::kPulses; ++i) {
    mode.pulses[i] = {command.currents[i], command.delays[i], command.widths[i]};
  }
  return mode;
}

ProjectorMode ProjectorLUTEntryAttrMode(const wire::sCIspCmdChProjectorLUTEntryAttr& command) {
  ProjectorMode mode{};
  mode.lutEntry = uint32_t{command.entry};
  mode.flags = ProjectorAttributeFlags(command.attribute);
  return mode;
}

ProjectorMode ProjectorModeOfBlock(const wire::sCIspProjectorBlock& block) {
  static_assert(sizeof(ProjectorMode) == sizeof(block) + offsetof(ProjectorMode, flags));
  ProjectorMode mode{};
  std::memcpy(reinterpret_cast<std::byte*>(&mode) + offsetof(ProjectorMode, flags), &block,
              sizeof(block));
  return mode;
}

}  // namespace q6isp::controller
