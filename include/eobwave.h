/* eobwave: effective-one-body waveforms of precessing, eccentric binary black
 * holes. Hosts include this one header and link libeobwave.so. */
#ifndef EOBWAVE_H
#define EOBWAVE_H

#include "../support/eobExport.h"
#include "../support/myAlloc.h"
#include "../support/myLog.h"
#include "../support/myUtils.h"
#include "../support/modelRecords.h"
#include "../support/pUtils.h"
#include "../support/mySpherical.h"
#include "../support/pRK4pdeIntegrator.h"
#include "../support/extGetopt.h"
#include "../hamiltonian/pHamiltonian.h"
#include "../waveform/pHamiltonianOmegaPrec.h"
#include "../waveform/facWaveformCoefficients.h"
#include "../waveform/pFactorizedWaveform.h"
#include "../waveform/newFactorizedWaveformPrec.h"
#include "../waveform/pEnergyFluxEcc.h"
#include "../waveform/newFactorizedWaveform.h"
#include "../waveform/pEnergyFlux.h"
#include "../waveform/newFactorizedWaveformEcc.h"
#include "../dynamics/pSpinEOBParams.h"
#include "../dynamics/pHamiltonianDerivatives.h"
#include "../dynamics/pStopConditions.h"
#include "../dynamics/pIntegrationStages.h"
#include "../dynamics/pInitialCondition.h"
#include "../dynamics/pExtendedDynamics.h"
#include "../dynamics/pInterpolation.h"
#include "../driver/pEvolve.h"
#include "../driver/genwave.h"

#endif
