// Synthetic stand-ins for the PAC images, which only the chip's maker can supply: each section is a
// labelled pattern of the real section's size (the sizes fix where the playback clip may begin).
// Word k of a section is its image's tag in the top byte, the section's ordinal in the next and k
// in the low half; word 2 of a program, which the chip shows as PAC_REV, is the image's revision.
// Real images replace the word functions below and nothing else.
#include "zizov/audio/amp/CS35L27Firmware.h"

#include "zizov/wire/speaker_amp.h"

namespace audio {
namespace {

namespace chip = spu::speaker_amp;

constexpr uint32_t kRevisionWord = 2;

template <uint32_t kTag, uint32_t kSection, uint32_t kRevision = 0>
uint32_t PatternWord(uint32_t index) {
  if (kRevision != 0 && index == kRevisionWord) return kRevision;
  return kTag << 24 | kSection << 16 | (index & 0xFFFF);
}

/// Tags 0xC1, 0xA1 and 0xB1 mark the calibration, "arc " and "btm " images.
constexpr PACFirmwareSection kCalibration[] = {
    {"PAC_PRAM", chip::kSharedMemory, 929, PatternWord<0xC1, 0, 0x01000001>}};
constexpr PACFirmwareSection kArcProgram[] = {
    {"PAC_PRAM", chip::kSharedMemory, 196, PatternWord<0xA1, 0, 0x02000001>}};
constexpr PACFirmwareSection kSpeakerProgram[] = {
    {"PAC_PRAM", chip::kSharedMemory, 683, PatternWord<0xB1, 0, 0x03000001>},
    {"VPBR_PAC", chip::kVpbrPacUpdateEnable, 1, PatternWord<0xB1, 1>},
    {"PAC_DRAM", chip::kVpbrPacThreshold, 5, PatternWord<0xB1, 2>},
    {"PAC_DRAM", 0xE00664, 1, PatternWord<0xB1, 3>},
    {"VPBR_PAC", chip::kVpbrPacUpdateEnable, 1, PatternWord<0xB1, 4>}};

}  // namespace

std::span<const PACFirmwareSection> CalibrationFirmware() { return kCalibration; }

std::span<const PACFirmwareSection> AmplifierFirmware(FourCC identifier) {
  if (identifier == Code("arc ")) return kArcProgram;
  return kSpeakerProgram;
}

}  // namespace audio
