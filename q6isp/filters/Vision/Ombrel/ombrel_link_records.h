// The records of the camera's link to the neural engine's built-in programs, under the names the
// vision filters use. They are the engine's own link records, taken whole: a call parameter block
// that a filter fills is the block the engine reads.
#pragma once

#include "ombrelfw/wire/program_link.h"

/// A network call's buffers and sub-packet (232 bytes): entry 0 is the program's block, which the
/// client fills; the message's command, procedure, program, tag and procedure index are the
/// caller's.
struct sOmbrelIpcProgramCallParam : ombrel::wire::sOmbrelIpcProgramCallParam {};
static_assert(sizeof(sOmbrelIpcProgramCallParam) == 232);

using sOmbrelProgramDescription = ombrel::wire::sOmbrelProgramDescription;
using sOmbrelProgramContext = ombrel::wire::sOmbrelProgramContext;
