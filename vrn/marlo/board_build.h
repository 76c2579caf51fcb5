// The build record and the host links of a framework image on the real-time kernel, made from its
// board map. The two images differ only in their board, their names and the extra heap they need.
#pragma once

#include "vrn/link/host_memory.h"
#include "vrn/marlo/wire/board_map.h"
#include "vrn/platform/build_information.h"

namespace vrn::marlo {

/// `extra_heap_min` is in bytes.
template <size_t kDisclaimer, size_t kApplication>
consteval wire::BuildInformation BoardBuild(const wire::BoardMap& board,
                                            Padded<kDisclaimer> disclaimer,
                                            Padded<kApplication> application,
                                            uint32_t extra_heap_min) {
  return {
      .sys_ram_base = 0,
      .sys_ram_size = static_cast<uint32_t>(board.ram_size),
      .sys_shared_base = static_cast<uint32_t>(board.host_window_base),
      .sys_shared_size = static_cast<uint32_t>(board.host_window_size),
      .disclaimer = disclaimer,
      .application = application,
      .compilemode = Padded{"release"},
      .linkdate = Padded{__DATE__},
      .linktime = Padded{__TIME__},
      .device_name = Padded{"z7v"},
      .release = Padded{"N/A"},
      .reponames = Padded{""},
      .repoversions = Padded{""},
      .toolchainname = Padded{"Tavo OS"},
      .toolchainversion = Padded{"1.0.0"},
      .toolchaintype = Padded{"clang/clang++"},
      .sys_extra_heap_size_min = extra_heap_min,
  };
}

constexpr LinkParameters BoardLinks(const wire::BoardMap& board) {
  return {
      .host_window = {hal::Address(board.host_window_base), board.host_window_size},
      .peer_registers = {hal::Address(wire::kPeerWindowBase), wire::kPeerWindowSize},
  };
}

}  // namespace vrn::marlo
