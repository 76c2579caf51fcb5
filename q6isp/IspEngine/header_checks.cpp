// The engine's records whose layout other subsystems and the hardware rely on.
#include <cstddef>

#include "q6isp/IspEngine/CISPBESProcDrv.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineExeLoopQ8.h"
#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/IspEngine/CIspFDRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHwResourceServiceQ8.h"
#include "q6isp/IspEngine/CIspUUId.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/driver/CISPCLRProcDrv.h"
#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/IspEngine/driver/CISPFEStatsDrv.h"
#include "q6isp/IspEngine/driver/CISPFuseProcDrv.h"
#include "q6isp/IspEngine/driver/CISPGOCDrv.h"
#include "q6isp/IspEngine/driver/CISPKELMINDrv.h"
#include "q6isp/IspEngine/driver/CISPNOIProcDrv.h"
#include "q6isp/IspEngine/driver/CISPPDPDrv.h"
#include "q6isp/IspEngine/driver/CISPRawProcDrv.h"
#include "q6isp/IspEngine/driver/CISPRawScaleDrv.h"
#include "q6isp/IspEngine/driver/CISPVisionDrv.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CIspEngineSanityCheckQ8.h"

// Section record: id, version, dirty range, run count, 8 runs, PIO range count, 8 ranges.
static_assert(offsetof(CIspHWRegConfigQ8::sSectionRecord, runs) == 24);
// The section record below holds eight of these, so a run that grows or shrinks also breaks the
// next assertion.
static_assert(sizeof(CIspHWRegConfigQ8::sRun) == 16);
// 24 + 128 + 8 + 128 = 288 bytes. This fixes only the total: fields that trade places after the
// start of the runs would still pass.
static_assert(sizeof(CIspHWRegConfigQ8::sSectionRecord) == 24 + 8 * 16 + 8 + 8 * 16);
static_assert(sizeof(CIspHWRegConfigQ8::sGroupRecord) == 8);
static_assert(sizeof(CISPRegAction::_sRegActionPair) == 8);
static_assert(sizeof(CISPRegActionQ8::sStreamTag) == 12);
static_assert(sizeof(CIspHWState::sEntry) == 8);
// 8352 bytes. The factors are literals, so a changed dimension or element size stops the build
// until this line agrees.
static_assert(sizeof(CIspEngineClientQ8::sReqInfo) == 36 * 58 * 4);
static_assert(sizeof(_sGroupID) == 12);
// The compression indices start at 140 and take 40 words, ending at 300. The pointers force 8-byte
// alignment, which adds four bytes of tail padding. One more 32-bit field at the end would fill
// that padding and go unnoticed here.
static_assert(sizeof(_sISPEngineUserRequestCmd) == 304);
