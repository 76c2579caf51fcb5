// Lays an arm64 image out in its RAM as the flat file has it, and rewrites its code to trap.
#pragma once

#include <cstddef>
#include <span>

#include "rig/cores/elf_file.h"
#include "rig/cores/emulator/rewriter.h"

namespace rig::emulator {

/// `ram` is zeroed. Fails the run if the image is not for AArch64 or does not fit.
void LoadImage(const ElfFile& file, std::span<std::byte> ram, Rewriter& rewriter);

}  // namespace rig::emulator
