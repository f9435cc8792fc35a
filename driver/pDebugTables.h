// Library-internal: the plain-text tables of the precessing drivers' debug
// modes, written into the current directory (each file replaced).
#ifndef EOBWAVE_PDEBUGTABLES_H
#define EOBWAVE_PDEBUGTABLES_H

#ifndef __cplusplus
#error "pDebugTables.h is a C++ header internal to the library"
#endif

#include "../support/modelRecords.h"

namespace eob::driver {

// Modes 1 and 2: for (l, m) = (2,1), (2,2), (3,1) ... (4,4) the eccentric and
// the circular form of the mode along the dynamics, one table
// "debug_h%d%d.dat" each with the columns i*dt - tShift, Re hEcc, Im hEcc,
// Re hCirc, Im hCirc. A table whose series cannot be computed or whose file
// cannot be written is reported at level 1 and skipped; the others are still
// written. True when all nine were written.
bool writeModeDebugTables(int debugMode, SEOBdynamics *dyn, SpinEOBParams *params, double tShift);

// Mode 3: the NQC factor of (2,2) along the fine dynamics into
// "debug_nqc_h22.dat" with the columns t - tAttach, Re N22, Im N22 and the
// NQC window at t. A failure is reported at level 1. True when written.
bool writeNQCDebugTable(int debugMode, SEOBdynamics *fine, SpinEOBParams *params, SphHarmListEOBNonQCCoeffs *nqcList,
                        double tAttach);

} // namespace eob::driver

#endif
