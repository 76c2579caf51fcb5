// The video-encoder image's identity, and the memory that its host and its peers may name.
#include "vrn/platform/build_information.h"

#include "base/units.h"
#include "vrn/link/host_memory.h"
#include "vrn/marlo/wire/board_map.h"

namespace {
constexpr vrn::wire::BoardMap kBoard = vrn::wire::kVideoEncoderBoard;
}

constinit const vrn::wire::BuildInformation vrn::kBuild{
    .sys_ram_base = 0,
    .sys_ram_size = kBoard.ram_size,
    .sys_shared_base = kBoard.host_window_base,
    .sys_shared_size = kBoard.host_window_size,
    .disclaimer = Padded{"Video-encoder firmware, without warranty"},
    .application = Padded{"cendro2"},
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
    .sys_extra_heap_size_min = 12 * base::kMiB,
};

constinit const vrn::LinkParameters vrn::kLinkParameters{
    .host_window = {hal::Address(kBoard.host_window_base), kBoard.host_window_size},
    .peer_registers = {hal::Address(wire::kPeerWindowBase), wire::kPeerWindowSize},
};
