// Raw reprocessing: the shading of an earlier frame made again, from that frame's stored output
// record or from its host metadata, in one run of the frame path in raw mode.
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/host_sections.h"
#include "vrn/buffer/CBuffer.h"

namespace {

using q6isp::wire::sLensShadingMeta;

// Section offset words of the host record that raw reprocessing reads.
constexpr size_t kInputSection = 20;
constexpr size_t kExposureSection = 28;
constexpr size_t kShadingSection = 36;
// The furthest field each section holds: the section counts only when it fits the buffer.
constexpr size_t kInputSectionSize = 0x19C;
// The last field read there is the 32-bit word at 0x1484, so 0x1484 + 4 = 0x1488. In the same way
// four 16-bit values from 0x194 end at 0x19C and the word at 0x158 ends at 0x15C. A read added
// beyond one of these ends needs its size raised with it.
constexpr size_t kExposureSectionSize = 0x1488;
constexpr size_t kShadingSectionSize = 0x15C;

// Copies bytes instead of casting the pointer, so the offset needs no alignment. It checks no
// bounds: the section must come from `Section` with a size that covers the field.
template <typename T>
T At(const std::byte* section, size_t offset) {
  T value;
  std::memcpy(&value, section + offset, sizeof(T));
  return value;
}

}  // namespace

// The state comes from the first source present: the stored record, then the host shading section,
// then defaults. The inputs are chosen separately, so a stored state is combined with inputs from
// `meta`, or with the defaults above when `meta` is null or too short.
void CLSC::ConfigLSC(CBuffer* meta, CBuffer* hostMeta, CBuffer* stored, const void* context) {
  if (!enable || !cropSet || !configuration.has_value()) return;
  const sLensShadingMeta* previous = nullptr;
  if (stored != nullptr && stored->DataGet(0).size() >= sizeof(sLensShadingMeta)) {
    previous = reinterpret_cast<const sLensShadingMeta*>(stored->DataGet(0).data());
  }
  // A stored record shorter than the whole record is ignored.
  sLsConfigMeta inputs{.gain1 = 256,
                       .gain3 = 256,
                       .gain2 = 256,
                       .lux = 1000,
                       .brightness = 180,
                       .alsUpdateAllowed = 1};
  // Set only once both further host sections have been read; until then `meta` may still replace
  // the inputs.
  bool inputsFromHost = false;
  const q6isp::HostSections host(hostMeta);
  const std::byte* shading = host.Section(kShadingSection, kShadingSectionSize);
  if (previous != nullptr) {
    snapshot = previous->state;
  } else if (shading != nullptr) {
    const uint16_t version = host.Version();
    auto& s = snapshot;
    // Fields are taken by record version, and a field the version does not reach gets a fixed
    // value. Version 0x14, for instance, reads the modulation words but sets the suspend word to
    // 0.
    if (version < 0x13) {
      s.modulationEnable = 1;
      s.modulationMode = 0;
      s.brightnessIndex = 110;
      s.strength = s.luxStrength = 256;
    } else {
      s.modulationEnable = At<uint32_t>(shading, 0x4C);
      s.brightnessIndex = At<uint16_t>(shading, 0x50);
      s.modulationMode = At<uint16_t>(shading, 0x52);
      s.strength = s.luxStrength = At<uint32_t>(shading, 0x54);
    }
    s.modulationSuspend = version >= 0x16 ? At<uint32_t>(shading, 0x58) : 0;
    s.adaptiveActive = At<uint32_t>(shading, 0x3C);
    s.cct = At<uint32_t>(shading, 0x40);
    if (version < 0x30C) {
      // 0xFFFF marks an empty history slot, the same value that an out-of-range profile gets
      // below.
      for (auto& entry : s.als2.profileHistory) entry = 0xFFFF;
      for (auto& age : s.als2.ages) age = 0;
      s.als2.method = kALSMethodPolynomial;
      s.split = 0;
      s.normSelect = 0;
    } else {
      // Two adjacent arrays of sixteen 16-bit values: profiles from 0xD0 to 0xEF, ages from 0xF0
      // to 0x10F, with the method word right behind at 0x110.
      for (size_t i = 0; i < 16; ++i) {
        const uint16_t profile = At<uint16_t>(shading, 0xD0 + 2 * i);
        // A profile beyond the set counts as none.
        s.als2.profileHistory[i] = profile < CAdaptiveLS2::kProfiles ? profile : 0xFFFF;
        s.als2.ages[i] = At<int16_t>(shading, 0xF0 + 2 * i);
      }
      s.als2.method = At<uint32_t>(shading, 0x110);
      // Version 0x320 reads the split but still gets 0 for `normSelect`.
      s.split = version >= 0x319 ? At<uint8_t>(shading, 0xB2) : 0;
      s.normSelect = version >= 0x326 ? At<uint32_t>(shading, 0x158) : 0;
    }
    // Has to follow both version branches, since each of them sets the method that is passed here.
    adaptiveEngine->SetEnable(s.adaptiveActive != 0,
                              static_cast<eCIspALSMethod>(s.als2.method.get()));
    const std::byte* exposure = host.Section(kExposureSection, kExposureSectionSize);
    const std::byte* input = host.Section(kInputSection, kInputSectionSize);
    // Both sections are required, so host inputs are taken together or not at all.
    if (exposure != nullptr && input != nullptr) {
      inputs.alsUpdateAllowed = At<uint16_t>(shading, 0x4);
      inputs.gain1 = At<uint16_t>(exposure, 0x4);
      inputs.gain2 = At<uint16_t>(exposure, 0x8);
      inputs.gain3 = static_cast<uint16_t>(At<uint32_t>(exposure, 0x1484));
      inputs.strengthHold = At<uint8_t>(exposure, 0xC);
      inputs.lux = static_cast<uint16_t>(At<uint32_t>(exposure, 0x24));
      inputs.brightness = version >= 0x16 ? At<uint32_t>(exposure, 0x6A0) : 180;
      inputs.carried = At<uint8_t>(input, 0x48);
      for (size_t i = 0; i < 4; ++i) inputs.window[i] = At<uint16_t>(input, 0x194 + 2 * i);
      inputsFromHost = true;
    }
  } else {
    // Clears the whole snapshot first, so that nothing of an earlier frame's state remains in
    // fields not named below.
    snapshot = {};
    snapshot.modulationEnable = 1;
    snapshot.brightnessIndex = 110;
    snapshot.strength = snapshot.luxStrength = 256;
    snapshot.cct = kDefaultCCT;
    // With no record to name a method, the engine's current one is kept.
    snapshot.als2.method = adaptiveEngine->MethodGet();
  }
  if (!inputsFromHost && meta != nullptr && meta->DataGet(0).size() >= sizeof(q6isp::sMetaData)) {
    inputs = InputsFromMetaData(meta->DataGet(0).data());
  }
  // `previous` points into the stored buffer's memory, so that buffer must stay held until this
  // call returns.
  ProcessLSC(inputs, previous, context, true, redRatios.data(), blueRatios.data());
}
