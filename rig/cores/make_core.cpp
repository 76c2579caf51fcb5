/*
 * Makes the native or the emulated core, as the board's options say, with the path of its image
 * file, and loads it before handing it over.
 */
#include <utility>

#include "rig/cores/core.h"
#include "rig/cores/emulator/emulated_core.h"
#include "rig/cores/native/native_core.h"

namespace rig {
namespace {

std::string ImagePath(const Board& board, const char* build_folder, const std::string& file) {
  // A folder from the options replaces the build's own for both kinds.
  const std::string& chosen = board.options().image_folder;
  return (chosen.empty() ? build_folder : chosen) + "/" + file;
}

}  // namespace

std::unique_ptr<Core> Core::Make(Board& board, ImageInfo image) {
  std::unique_ptr<Core> core;
  if (board.options().core_kind == CoreKind::kNative) {
    // The path comes first, because the next line moves from `image`.
    std::string path = ImagePath(board, RIG_NATIVE_IMAGES, image.name + ".so");
    core = std::make_unique<NativeCore>(board, std::move(image), std::move(path));
  } else {
    std::string path = ImagePath(board, RIG_ARM64_IMAGES, image.name + ".elf");
    core = std::make_unique<EmulatedCore>(board, std::move(image), std::move(path));
  }
  core->Load();
  return core;
}

}  // namespace rig
