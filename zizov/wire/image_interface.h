// What the host's drivers and its loader know of the sensor hub's image: the mailbox endpoints, by
// number, ring depth and name, and the settings that the loader fills.
#pragma once

#include "kernel/image_config.h"

namespace spu::wire {

inline constexpr mrl_mbi_endpoint_config kEndpoints[] = {
    {0, 8, "management"},
    {1, 8, "crashlog"},
    {2, 64, "syslog"},
    {4, 8, "ioreporting"},
    {6, 8, "misc"},
    {7, 8, "accel"},
    {8, 8, "gyro"},
    {9, 8, "compass"},
    {10, 8, "pressure"},
    {11, 8, "aggregate1"},
    {12, 8, "tza"},
    {13, 8, "devmotion"},
    {14, 64, "aop-audio"},
    {15, 8, "profile"},
    {16, 8, "prox"},
    {17, 8, "als"},
    {18, 8, "aop-voicetrigger"},
    {19, 8, "aggregate2"},
    {20, 8, "log"},
    {21, 8, "ttw"},
    {22, 8, "zerith"},
    {23, 8, "devmotion6"},
    {24, 8, "devmotion10"},
    {25, 8, "zerith-supervisor"},
};

/// The hub's own settings, in their order, which the host's loader fills: the kernel only carries
/// them.
inline constexpr kernel::PatchTag kPatchTags[] = {
    kernel::Patch<uint32_t>{"ri2c"},    kernel::Patch<uint32_t>{"poLP"},
    kernel::Patch<uint64_t>{"EC0p"},    kernel::Patch<uint8_t>{"nCal", 1},
    kernel::Patch<uint32_t>{"aclH"},    kernel::Patch<uint8_t>{"dJUD"},
    kernel::Patch<uint32_t>{"napE", 1}, kernel::Patch<uint32_t>{"bbOn"},
    kernel::Patch<uint32_t>{"aALT"},    kernel::Patch<uint32_t>{"k2LP"},
    kernel::Patch<uint32_t>{"k2PI"},    kernel::Patch<uint32_t>{"bFST"},
    kernel::Patch<uint32_t>{"kIOD"},    kernel::Patch<uint32_t>{"pETr"},
    kernel::Patch<uint32_t>{"disZ"},    kernel::Patch<uint8_t>{"pBSP"},
    kernel::Patch<uint32_t>{"t8qw"},    kernel::Patch<uint32_t>{"si2c"},
    kernel::Patch<uint32_t>{"ltup"},    kernel::Patch<uint32_t>{"AOPt"},
    kernel::Patch<uint32_t>{"adbg"},
};

}  // namespace spu::wire
