// The image's service table, its endpoint bindings and the sizes of its host endpoints' rings.
#include <array>

#include "zizov/SPU/service/MailboxSharedMemoryEndpoint.h"
#include "zizov/SPU/service/hub_hooks.h"
#include "zizov/SPU/service/startup.h"
#include "zizov/aopfw/services.h"

namespace {

using Row = SPUServiceDescriptor;
using namespace aopfw;

// Describes which services the image has, which endpoint slots they answer on, and how large some
// endpoints' rings are. Start-up code reaches the tables through the accessors at the end, and
// names tie them together: a binding names an endpoint and a service, and the create functions
// come from services.h. The service and endpoint tables are writable because some rows are
// completed at run time, while the bindings are constant.
constexpr uint64_t kInternal = Row::kInternal;
constexpr uint32_t kPressureTag = 0x50727330;  // 'Prs0'

/// Rows 31 and 32 are the light and touch-wake services, which fill them in.
constinit std::array<Row, 34> table{{
    {.name = "SPUApp", .flags = kInternal, .create = CreateAppService},
    {.name = "wakehint", .create = CreateWakeHintService},
    {.name = "accel", .create = CreateAccelService},
    {.name = "gyro", .create = CreateGyroService},
    {.name = "profile", .flags = kInternal, .create = CreateProfileService},
    {.name = "systick", .flags = kInternal, .create = CreateSystickService},
    {.name = "aop-folio-cover", .create = CreateFolioCoverService},
    {.name = "tilvarcontrol", .flags = kInternal, .create = CreateLinkControlService},
    {.name = "tilvar", .flags = kInternal, .create = CreateMotionLinkService},
    {.name = "isphalvex", .flags = kInternal, .create = CreateHalvexLinkService},
    {.name = "ispcontrol", .flags = kInternal, .create = CreateControlLinkService},
    {.name = "brindo", .flags = kInternal, .create = CreateBrindoService},
    {.name = "cevarn", .flags = kInternal, .create = CreateCevarnService},
    {.name = "smc-control", .flags = kInternal, .create = CreateSmcControlService},
    {.name = "smc", .flags = kInternal, .create = CreateSmcService},
    {.name = "i2c", .flags = kInternal, .create = CreateI2cService},
    {.name = "baseband", .flags = kInternal, .create = CreateBasebandService},
    {.name = "bmi262", .flags = Row::kNoEndpoint, .create = CreateBmi262Service},
    {.name = "compass", .create = CreateHscdtd602aService},
    {.name = "compass", .create = CreateHscdt600aService},
    {.name = "pressure", .create = CreatePressureService, .tag = kPressureTag},
    {.name = "zerith", .flags = kInternal, .create = CreateZerithService},
    {.name = "devmotion6", .create = CreateDeviceMotion6Service},
    {.name = "tza", .create = CreateMotionService},
    {.name = "gesture", .create = CreateGestureService},
    {.name = "orientation", .create = CreateOrientationService},
    {.name = "devmotion", .create = CreateDeviceMotionService},
    {.name = "devmotion10", .create = CreateDeviceMotion10Service},
    {.name = "aop-voicetrigger", .flags = kInternal, .create = CreateVoiceTriggerService},
    {.name = "aop-audio", .flags = kInternal, .create = CreateAudioService},
    {.name = "prox", .create = CreateProximityService},
    {.name = "als", .create = CreateLightService},
    {.name = "ttw", .create = CreateTouchWakeService},
    {.name = "zerith-supervisor", .create = CreateZerithSupervisorService},
}};

// The third column is the slot on the endpoint, and the host addresses a service by it:
// "tilvarcontrol" is slot 1 of "misc", the number that the camera link tests send to. Renumbering
// therefore changes the host's interface. A slot must stay below the count that platform.cpp gives
// the endpoint, 10 for "misc" and 6 for the aggregates. One service may appear twice, as
// "baseband" does on "misc" and on "spmi-baseband".
constexpr SPUEndpointBinding kBindings[] = {
    {"misc", 0, 0, "SPUApp"},
    {"misc", 0, 1, "tilvarcontrol"},
    {"misc", 0, 2, "i2c"},
    {"misc", 0, 3, "baseband"},
    {"misc", 0, 4, "smc-control"},
    {"misc", 0, 5, "radio-motion-context"},
    {"misc", 0, 6, "aop-bluetooth"},
    {"misc", 0, 7, "smc-motion"},
    {"aggregate1", 0, 0, "gesture"},
    {"aggregate1", 0, 1, "orientation"},
    {"aggregate1", 0, 2, "wakehint"},
    {"aggregate2", 0, 0, "brindo"},
    {"aggregate2", 0, 1, "cevarn"},
    {"aggregate2", 0, 2, "aop-folio-cover"},
    {"spmi-bluetooth", 8, 0, "zerith-supervisor"},
    {"spmi-baseband", 3, 0, "baseband"},
};

/// The "accel" row's batch ring comes from the loader. The second "tza" row is never the first.
constinit std::array<SPUEndpointConfig, 5> endpoint_table{{
    {.name = "aop-audio", .outbound = 0x40000, .batch = 0x50000},
    {.name = "tza", .depth = 75, .batch = 0x60000},
    {.name = "ttw", .depth = 75, .batch = 0x10000},
    {.name = "accel"},
    {.name = "tza", .depth = 75, .batch = 0x80000},
}};

}  // namespace

// The span refers to the table itself, so what a caller writes stays for everyone. Rows 31 and 32
// are referred to by position, so a new row belongs after them unless those references move too.
// The name is no unique key: two rows are called "compass".
std::span<SPUServiceDescriptor> spu::ServiceTable() { return table; }

std::span<const SPUEndpointBinding> spu::EndpointBindings() { return kBindings; }

// Also writable in place, which lets the batch size of "accel" be supplied later; until then the
// row holds only its name. "tza" appears twice with different batch sizes, so a search by name
// depends on the order of the rows.
std::span<SPUEndpointConfig> spu::EndpointTable() { return endpoint_table; }

// A string literal, so the pointer stays valid and is not to be freed.
const char* spu::hooks::WhatStrings() { return "aopfw sensor hub, build 1\n"; }
