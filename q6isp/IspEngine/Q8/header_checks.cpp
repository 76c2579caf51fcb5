// The offline operations' and agents' records whose layout the host and the engine rely on.
#include <cstddef>

#include "q6isp/IspEngine/Q8/CIspOperationCvPipeQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationNccQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationVisPipeQ8.h"
#include "q6isp/IspEngine/agent/CIspEngineAgent.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentBesQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentVisionQ8.h"
#include "q6isp/common/misc/CDebugUtility.h"

static_assert(sizeof(CIspOperationQ8::_sBufferInfo) == 48 &&
              offsetof(CIspOperationQ8::_sBufferInfo, valid) == 40);
