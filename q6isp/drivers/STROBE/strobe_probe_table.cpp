#include "q6isp/drivers/STROBE/strobe_probe_table.h"

#include "q6isp/drivers/STROBE/CStrobeDastro.h"
#include "q6isp/drivers/STROBE/CStrobeDisplay.h"
#include "q6isp/drivers/STROBE/CStrobeKelv.h"
#include "q6isp/drivers/STROBE/CStrobeLM3566.h"
#include "q6isp/drivers/STROBE/CStrobeLM3567.h"
#include "q6isp/drivers/STROBE/CStrobeMoltane.h"

// Row 0, the face-depth projector: its driver's package fills this row (and links its driver's
// library into q6isp_strobe_probes).
// --- face-depth projector row ---
constexpr StrobeProbe kDastroRow = CStrobeDastro::IsAttached;
// --- end of the face-depth projector row ---

constinit const StrobeProbe _strobeArray[kStrobeRows] = {
    kDastroRow,                  // 0, the face-depth projector
    CStrobeLM3566::IsAttached,   // 1
    CStrobeKelv::IsAttached,     // 2
    CStrobeDisplay::IsAttached,  // 3
    CStrobeMoltane::IsAttached,  // 4, the time-of-flight laser
    CStrobeLM3567::IsAttached,   // 5
};
