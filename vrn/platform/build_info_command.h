// The answer to the build-information command that every framework image shares: the platform
// environment's name and the build record's texts, each in its 32-byte field through the
// environment's getters. A getter that finds its text too long writes the empty text.
#pragma once

#include <cstring>

#include "vrn/os/environment.h"
#include "vrn/wire/command.h"

namespace vrn {

/// Writes the five texts of `record` and nothing else: a name of 32 characters or more fills its
/// field with no NUL, and behind each getter's NUL the field keeps what it held.
template <typename Status>
void FillBuildInfo(wire::BuildInfoCommand<Status>& record) {
  const CEnvironment& environment = *CEnvironment::instance;
  std::strncpy(record.platform, environment.NameGet(), sizeof record.platform);
  (void)environment.LinkTime(record.link_time, sizeof record.link_time);
  (void)environment.Release(record.release, sizeof record.release);
  (void)environment.ToolChainName(record.toolchain_name, sizeof record.toolchain_name);
  (void)environment.ToolChainVersion(record.toolchain_version, sizeof record.toolchain_version);
}

}  // namespace vrn
