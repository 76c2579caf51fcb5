// The focus and stabiliser probe tables, in the order in which their parts are tried.
#include "q6isp/bases/probe_tables.h"

#include "q6isp/drivers/FOCUS/CAutoFocusROHM64293.h"
#include "q6isp/drivers/FOCUS/ad5840/CAutoFocusAD5840.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64303.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"
#include "q6isp/drivers/FOCUS/rohm_voice_coil.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"

constexpr AutoFocusProbe _focusArray[kFocusProbeRows] = {
    &CAutoFocusROHM64305::IsAttached,       &CAutoFocusROHM64303::IsAttached,
    &CAutoFocusROHM64241::IsAttached,       &CAutoFocusROHM64742::IsAttached,
    &CAutoFocusROHM64290IMX149::IsAttached, &CAutoFocusROHM64290OV5690::IsAttached,
    &CAutoFocusROHM64293::IsAttached,       &CAutoFocusDW9712::IsAttached,
    &CAutoFocusAD5823::IsAttached,          &CAutoFocusAD5816::IsAttached,
    &CAutoFocusAD5816IMX149::IsAttached,    &CAutoFocusAD5816OV5690::IsAttached,
    &CAutoFocusAD5820::IsAttached,          &CAutoFocusDW9717A::IsAttached,
    &CAutoFocusDW9718::IsAttached,          &CAutoFocusSTAMFI::IsAttached,
    &CAutoFocusSX8750::IsAttached,          nullptr,
};
static_assert(_focusArray[kFocusProbeRows - 1] == nullptr && _focusArray[kFocusProbeRows - 2]);

constexpr AutoFocusProbe _oisArray[kOisProbeRows] = {
    &CAutoFocusAD5844::IsAttached, &CAutoFocusAD5843::IsAttached, &CAutoFocusAD5842::IsAttached,
    &CAutoFocusAD5841::IsAttached, &CAutoFocusAD5840::IsAttached, nullptr,
};
static_assert(_oisArray[kOisProbeRows - 1] == nullptr && _oisArray[kOisProbeRows - 2]);
