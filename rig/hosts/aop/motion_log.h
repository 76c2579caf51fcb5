// The host's decoder of the motion log: it gathers the words of the log reports of each drain and
// prints every record with its format, taken from the image file's section of log formats.
//
//   const std::vector<std::string> lines = DecodeMotionLog(image, hub.TakeReports("tza"));
#pragma once

#include <string>
#include <vector>

#include "rig/cores/elf_file.h"
#include "rig/hosts/aop/aop_host.h"

namespace rig {

/// The lines of the log reports among `reports`, oldest first. A record whose format is not in the
/// section, or whose count does not fit its drain, fails the run.
std::vector<std::string> DecodeMotionLog(const ElfFile& image,
                                         const std::vector<AopHost::Report>& reports);

}  // namespace rig
