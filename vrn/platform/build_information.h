// The image's build information.
#pragma once

#include <algorithm>

#include "base/arithmetic.h"
#include "vrn/wire/build_information.h"

namespace vrn {

/// Defined by each platform.
extern const wire::BuildInformation kBuild;

inline constexpr uint32_t kNoOperation = 0xD503201F;

/// A literal that converts to a text field of any size that it fits in.
template <size_t kLength>
struct Padded {
  const char (&text)[kLength];

  template <size_t kSize>
    requires(kLength <= kSize)
  consteval operator std::array<char, kSize>() const {
    std::array<char, kSize> field{};
    std::ranges::copy(text, field.begin());
    for (size_t at = base::AlignUp(kLength, sizeof kNoOperation); at < kSize; ++at) {
      field[at] = static_cast<char>(kNoOperation >> 8 * (at % sizeof kNoOperation));
    }
    return field;
  }
};

}  // namespace vrn

inline const char* GetToolchainName() { return vrn::kBuild.toolchainname.data(); }
inline const char* GetToolchainVersion() { return vrn::kBuild.toolchainversion.data(); }
inline const char* GetToolchainType() { return vrn::kBuild.toolchaintype.data(); }
inline const char* GetDisclaimer() { return vrn::kBuild.disclaimer.data(); }
inline const char* GetApplication() { return vrn::kBuild.application.data(); }
inline const char* GetCompileMode() { return vrn::kBuild.compilemode.data(); }
inline const char* GetLinkDate() { return vrn::kBuild.linkdate.data(); }
inline const char* GetLinkTime() { return vrn::kBuild.linktime.data(); }
inline const char* GetRelease() { return vrn::kBuild.release.data(); }
inline const char* GetDeviceName() { return vrn::kBuild.device_name.data(); }

/// 0, or -1 when the repository has no name or no version.
int GetRepositoryInfo(int index, const char** name, const char** version);
