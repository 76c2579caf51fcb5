// The build information of an image on the camera board. image.ld gives it its place.
#include "vrn/platform/build_information.h"

#include "vrn/bsp/wire/memory_map.h"

[[gnu::section(".build_information"),
  gnu::used]] constinit const vrn::wire::BuildInformation vrn::kBuild = {
    .sys_ram_base = bsp::wire::kRamBase,
    .sys_ram_size = bsp::wire::kRamSize,
    .sys_shared_base = bsp::wire::kSharedBase,
    .sys_shared_size = bsp::wire::kSharedSize,
    .disclaimer = Padded{"Camera firmware, provided without warranty"},
    .application = Padded{"q6isp"},
    .compilemode = Padded{"release"},
    .linkdate = Padded{__DATE__},
    .linktime = Padded{__TIME__},
    .device_name = Padded{"z7v"},
    .release = Padded{"28.62.00b"},
    .reponames = Padded{"q6isp\0vrn64_rtxc"},
    .repoversions = Padded{""},
    .toolchainname = Padded{"Tavo OS"},
    .toolchainversion = Padded{"1.0.0"},
    .toolchaintype = Padded{"clang/clang++"},
    .sys_extra_heap_size_min = 80 * base::kMiB,
};
