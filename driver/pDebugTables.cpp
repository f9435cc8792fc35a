// Debug tables of the precessing drivers: modes along the coarse dynamics in
// their eccentric and circular forms, and the NQC factor of (2,2) along the
// fine dynamics. Every file is closed on every path; a table that cannot be
// computed or written is reported and skipped.
#include "pDebugTables.h"

#include "../merger/pCoreDebugSeries.h"
#include "../merger/pNQCcorrection.h"
#include "../support/logMacros.h"
#include "../support/myLog.h"
#include "../support/myUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eob::driver {

namespace {

// A table file, closed when the scope is left; close() reports a failed
// write or close.
class TableFile {
public:
    // Opening with "w" empties an existing table of the same name at once. The name is kept as a
    // pointer, not copied, so the string must outlive the object; close() still prints it.
    explicit TableFile(const char *name) : name_(name), file_(std::fopen(name, "w"))
    {
        if (!file_)
            LOG_CRIT("cannot open the debug table %s: %s.", name, std::strerror(errno));
    }
    ~TableFile()
    {
        // After close() the pointer is null, so a stream that was already closed is not closed a
        // second time here.
        if (file_)
            std::fclose(file_);
    }
    // Two copies would both close the same stream.
    TableFile(const TableFile &) = delete;
    TableFile &operator=(const TableFile &) = delete;

    std::FILE *get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

    // Needs an open file: callers test the object first. The error flag is read before fclose,
    // which releases the stream, and the result of fclose counts too, because buffered rows may
    // fail only when they are flushed there.
    bool close()
    {
        const bool writeFailed = std::ferror(file_) != 0;
        const bool closeFailed = std::fclose(file_) != 0;
        file_ = nullptr;
        if (writeFailed || closeFailed) {
            LOG_CRIT("writing the debug table %s failed.", name_);
            return false;
        }
        return true;
    }

private:
    const char *name_;
    std::FILE *file_;
};

// Owns the two series of one mode, so that each early return of writeModeTable releases whatever
// was made.
struct SeriesPair {
    COMPLEX16TimeSeries *ecc = nullptr;
    COMPLEX16TimeSeries *circ = nullptr;
    SeriesPair() = default;
    SeriesPair(const SeriesPair &) = delete;
    SeriesPair &operator=(const SeriesPair &) = delete;
    ~SeriesPair()
    {
        DestroyCOMPLEX16TimeSeries(ecc);
        DestroyCOMPLEX16TimeSeries(circ);
    }
};

bool writeModeTable(SEOBdynamics *dyn, SpinEOBParams *params, int l, int m, double tShift)
{
    print_debug("Calculate Mode %d %d\n", l, m);
    SeriesPair h;
    // Equal lengths are required because one index runs through both series below. The file is
    // opened after this test, so a mode that fails here leaves no new table.
    if (dbg_CalculateWaveformFromDynamicsAdaS(dyn, params, l, m, &h.ecc, &h.circ) != 0 || !h.ecc || !h.circ ||
        h.ecc->data->length != h.circ->data->length) {
        LOG_CRIT("the debug series of mode (%d,%d) could not be computed; its table is not written.", l, m);
        return false;
    }
    char name[64];
    std::snprintf(name, sizeof name, "debug_h%d%d.dat", l, m);
    TableFile file(name);
    if (!file)
        return false;
    const COMPLEX16 *ecc = h.ecc->data->data, *circ = h.circ->data->data;
    // Time counts from the first sample: with deltaT = 0.5 and tShift = 100, row 10 is at 5 - 100
    // = -95.
    for (UINT4 i = 0; i < h.ecc->data->length; ++i)
        std::fprintf(file.get(), "%.16e %.16e %.16e %.16e %.16e\n", i * h.ecc->deltaT - tShift, std::real(ecc[i]),
                     std::imag(ecc[i]), std::real(circ[i]), std::imag(circ[i]));
    return file.close();
}

} // namespace

bool writeModeDebugTables(int debugMode, SEOBdynamics *dyn, SpinEOBParams *params, double tShift)
{
    if (debugMode == 2) {
        LOG_CRIT("DEBUG_FLAG[%d]:Compare new waveform and old waveform with correction", debugMode);
        print_debug("tAttach = %f\n", tShift);
    } else {
        LOG_CRIT("DEBUG_FLAG[%d]:Compare new waveform and old waveform", debugMode);
    }
    bool all = true;
    // The call stands to the left of && so that it runs for each mode. With the operands swapped,
    // the first failure would skip all later tables.
    for (int l = 2; l <= 4; ++l)
        for (int m = 1; m <= l; ++m)
            all = writeModeTable(dyn, params, l, m, tShift) && all;
    return all;
}

bool writeNQCDebugTable(int debugMode, SEOBdynamics *fine, SpinEOBParams *params, SphHarmListEOBNonQCCoeffs *nqcList,
                        double tAttach)
{
    LOG_CRIT("DEBUG_FLAG[%d]:Calculate NQC correction series", debugMode);
    const int l = 2, m = 2;
    // Opened before the series is computed, so a failed computation leaves an empty table behind.
    TableFile file("debug_nqc_h22.dat");
    if (!file)
        return false;
    print_debug("Calculate Mode %d %d\n", l, m);
    COMPLEX16TimeSeries *series = nullptr;
    // The rows below read fine->t at the index of the series, so a series longer than the fine
    // dynamics is refused.
    if (dbg_CalculateNQCTimeSeries(fine, params, nqcList, l, m, &series) != 0 || !series ||
        series->data->length > fine->length) {
        DestroyCOMPLEX16TimeSeries(series);
        LOG_CRIT("the NQC series of mode (%d,%d) could not be computed; its table is left empty.", l, m);
        return false;
    }
    print_debug("tWind = %f, wWind = %f", params->tWind, params->wWind);
    const COMPLEX16 *s = series->data->data;
    for (UINT4 i = 0; i < series->data->length; ++i)
        std::fprintf(file.get(), "%.16e %.16e %.16e %.16e\n", fine->t[0] + i * series->deltaT - tAttach,
                     std::real(s[i]), std::imag(s[i]), NQCWindow(fine->t[i], params->tWind, params->wWind));
    DestroyCOMPLEX16TimeSeries(series);
    return file.close();
}

} // namespace eob::driver
