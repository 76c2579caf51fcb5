// The image's build information.
#pragma once

#include "vrn/bsp/wire/build_information.h"

namespace bsp {
extern const wire::BuildInformation kBuild;
}

inline const char* GetToolchainName() { return bsp::kBuild.toolchainname.data(); }
inline const char* GetToolchainVersion() { return bsp::kBuild.toolchainversion.data(); }
inline const char* GetToolchainType() { return bsp::kBuild.toolchaintype.data(); }
inline const char* GetDisclaimer() { return bsp::kBuild.disclaimer.data(); }
inline const char* GetApplication() { return bsp::kBuild.application.data(); }
inline const char* GetCompileMode() { return bsp::kBuild.compilemode.data(); }
inline const char* GetLinkDate() { return bsp::kBuild.linkdate.data(); }
inline const char* GetLinkTime() { return bsp::kBuild.linktime.data(); }
inline const char* GetRelease() { return bsp::kBuild.release.data(); }
inline const char* GetDeviceName() { return bsp::kBuild.device_name.data(); }

/// 0, or -1 when the repository has no name or no version.
int GetRepositoryInfo(int index, const char** name, const char** version);
