#include "autogauge/driver/VekAG.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "autogauge/CGuideWave.h"
#include "autogauge/CWave.h"
#include "core/Data.h"
#include "core/EventLog.h"
#include "core/RegularFile.h"
#include "core/VekFormatMessage.h"
#include "core/VekStream.h"

namespace {

constexpr uint32_t kNoGuideWaveText = 9390;     // "No guide wave in Ca2 record."
constexpr uint32_t kEngineText = 9391;          // "%1!s!"
constexpr uint32_t kDoubleEchoText = 9392;      // "Double CC echo detected at %1!s!."
constexpr uint32_t kLowFrequencyText = 9393;    // "CC echo frequency: %1!d! MHz. Too low."
constexpr uint32_t kExceptionText = 9394;       // "Try/Catch occured in %1!s!."
constexpr uint32_t kUnknownText = 9395;         // "Unknown error occured during autogauge."
constexpr uint32_t kUnreadableFileText = 9209;  // "Unable to open file:\n%1!s! ..."

// Gauge revisions whose records are smoothed rather than filtered when the LpfCutoff setting
// is negative, and those whose stored cut-off 0 means the gauge's 175 MHz filter.
constexpr int32_t kSmoothedRevisionFirst = 3200000;
constexpr int32_t kSmoothedRevisionLast = 3209999;
constexpr int32_t kDefaultFilterRevisionFirst = 440000;
constexpr int32_t kDefaultFilterRevisionLast = 449999;
constexpr float kDefaultFilterMHz = 175.0f;

constexpr size_t kMaxReportArgs = 20;

int32_t RevisionOf(const VekWVX::Record& record) {
    return vekcal::TruncToInt32(record.GetRevision());
}

int SeverityOf(int level) {
    switch (level) {
        case 0:
            return EventLog::kDebug;
        case 1:
            return EventLog::kVerbose;
        case 2:
            return EventLog::kInformation;
        case 4:
            return EventLog::kError;
        default:
            return EventLog::kWarning;
    }
}

// The arguments of a printf-style call read by the conversions of its format, each with the
// type its conversion names (the compiler checks the engine's calls against their formats), so
// that the message formatter can fill the string-table inserts with them.
std::vector<VekMsgArg> ArgumentsOf(const char* format, va_list args) {
    std::vector<VekMsgArg> out;
    if (!format)
        return out;
    for (const char* p = format; *p && out.size() < kMaxReportArgs; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        // Width and precision: digits, or "*" taking an int argument.
        auto skipCount = [&] {
            if (*p == '*') {
                (void)va_arg(args, int);
                ++p;
            }
            while (*p >= '0' && *p <= '9')
                ++p;
        };
        skipCount();
        if (*p == '.') {
            ++p;
            skipCount();
        }
        // Length modifiers ("h" and "hh" change nothing: their arguments arrive as int).
        int longs = 0;
        bool sizeT = false, longDouble = false;
        for (;; ++p) {
            if (*p == 'l')
                ++longs;
            else if (*p == 'h')
                continue;
            else if (*p == 'z' || *p == 'j' || *p == 't')
                sizeT = true;
            else if (*p == 'L')
                longDouble = true;
            else
                break;
        }
        switch (*p) {
            case 'd':
            case 'i':
                if (sizeT || longs >= 2)
                    out.emplace_back(static_cast<int64_t>(va_arg(args, long long)));
                else if (longs == 1)
                    out.emplace_back(static_cast<int64_t>(va_arg(args, long)));
                else
                    out.emplace_back(va_arg(args, int));
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                if (sizeT || longs >= 2)
                    out.emplace_back(static_cast<uint64_t>(va_arg(args, unsigned long long)));
                else if (longs == 1)
                    out.emplace_back(static_cast<uint64_t>(va_arg(args, unsigned long)));
                else
                    out.emplace_back(va_arg(args, unsigned));
                break;
            case 'c':
                out.emplace_back(static_cast<char>(va_arg(args, int)));
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (longDouble)
                    out.emplace_back(static_cast<double>(va_arg(args, long double)));
                else
                    out.emplace_back(va_arg(args, double));
                break;
            case 's':
                out.emplace_back(va_arg(args, const char*));
                break;
            case 'p':
                out.emplace_back(
                    static_cast<uint64_t>(reinterpret_cast<uintptr_t>(va_arg(args, void*))));
                break;
            default:
                // "%n" or a conversion this reader does not know: the arguments after it cannot
                // be told apart, so they are left out.
                return out;
        }
        if (!*p)
            break;
    }
    return out;
}

template <size_t... I>
void LogWithInserts(int severity, uint32_t id, const std::vector<VekMsgArg>& a,
                    std::index_sequence<I...>) {
    EventLog log;
    log.Log(severity, id, a[I]...);
}

template <size_t N>
void LogWithCount(int severity, uint32_t id, const std::vector<VekMsgArg>& a) {
    LogWithInserts(severity, id, a, std::make_index_sequence<N>{});
}

template <size_t... N>
constexpr auto MakeLoggers(std::index_sequence<N...>) {
    return std::array<void (*)(int, uint32_t, const std::vector<VekMsgArg>&), sizeof...(N)>{
        &LogWithCount<N>...};
}

// Logs a string-table entry with however many inserts were read (at most 20).
void LogInserts(int severity, uint32_t id, const std::vector<VekMsgArg>& inserts) {
    static constexpr auto kLoggers = MakeLoggers(std::make_index_sequence<kMaxReportArgs + 1>{});
    kLoggers[std::min(inserts.size(), kMaxReportArgs)](severity, id, inserts);
}

}  // namespace

VekAG::VekAG(const RefPtr<VekCaX::Record>& calRecord, const RefPtr<AsciiVar1Table>& params) {
    m_bNewRecord = 0;
    m_pCalRecord = calRecord;
    CheckGuideWaves();
    m_pParams = params;
}

VekAG::VekAG(const std::string& ca2Path, int32_t recordNumber) {
    m_bNewRecord = 0;
    m_pCa2 = new VekCa2;
    RegularFileInput in(ca2Path);
    bool read = false;
    if (in) {
        VekCIStream stream(in);
        read = m_pCa2->Read(stream) != 0;
    }
    // Whatever was read before a failure is still offered, as the gauge software did; the
    // failure itself is logged.
    if (!read)
        EventLog().Log(EventLog::kWarning, kUnreadableFileText, ca2Path);
    const int32_t count = m_pCa2->GetRecordCount();
    const int32_t n = recordNumber > count ? count : recordNumber;
    m_nCalRecordIndex = n - 1;
    if (m_nCalRecordIndex >= 0 && m_nCalRecordIndex < count) {
        m_pCalRecord = m_pCa2->GetRecord(m_nCalRecordIndex);
        if (m_pCalRecord)
            CheckGuideWaves();
    }
}

VekAG::~VekAG() {
    m_pCalRecord = nullptr;
    m_pCa2 = nullptr;
}

bool VekAG::CheckGuideWaves() {
    if (m_pCalRecord && m_pCalRecord->GetGuideWaveCount() > 0)
        return true;
    EventLog().Log(EventLog::kWarning, kNoGuideWaveText);
    return false;
}

float VekAG::GetLowPassCutoff(int32_t lpfOverride, const VekWVX::Record& record) const {
    float cutoff = lpfOverride > 0 ? static_cast<float>(lpfOverride) : record.GetLPF();
    if (cutoff == 0.0f) {
        const int32_t revision = RevisionOf(record);
        if (revision >= kDefaultFilterRevisionFirst && revision <= kDefaultFilterRevisionLast)
            cutoff = kDefaultFilterMHz;
    }
    if (!(cutoff > 0.0f))
        return kUnfiltered;
    // The filter's design formula has no meaning at or above half the sampling rate, for an
    // override as much as for a stored cut-off: such a wave is left unfiltered.
    const RefPtr<Data<short>> wave = record.GetWave();
    const double interval = wave ? wave->interval : 0.0;
    if (!(interval > 0.0) || !(0.5 / interval > static_cast<double>(cutoff) * 1e6))
        return kUnfiltered;
    return cutoff;
}

void VekAG::LoadRecord(int32_t lpfOverride, const RefPtr<VekWVX::Record>& record, int32_t skip,
                       int32_t max) {
    m_nStatus = kStatusLoaded;
    if (skip < 0)
        skip = 0;
    const RefPtr<Data<short>> wave = record ? record->GetWave() : RefPtr<Data<short>>();
    const int32_t available = wave ? wave->count : 0;
    m_nSampleCount = available > skip ? available - skip : 0;
    if (max > 0 && max < m_nSampleCount)
        m_nSampleCount = max;

    float cutoff = kUnfiltered;
    if (record && wave) {
        Data<double> samples(*wave);
        cutoff = GetLowPassCutoff(lpfOverride, *record);
        if (cutoff > 0.0f) {
            if (cutoff != record->GetLPF())
                record->SetLPF(cutoff);
            const int32_t revision = RevisionOf(*record);
            if (revision >= kSmoothedRevisionFirst && revision <= kSmoothedRevisionLast &&
                m_nLpfCutoffSetting < 0)
                samples.Smooth();
            else
                samples.LowPassFilter(cutoff);
        }
        PostStatus(kStatusCutoffUsed, vekcal::TruncToInt32(cutoff));
        PostStatus(kStatusRecordCutoff, vekcal::TruncToInt32(record->GetLPF()));
        if (m_nSampleCount > 0)
            m_pDataWave->LoadSamples(skip, m_nSampleCount, samples.samples, record->GetStartTime(),
                                     wave->interval * 1e9);
    } else {
        PostStatus(kStatusCutoffUsed, vekcal::TruncToInt32(cutoff));
        PostStatus(kStatusRecordCutoff, record ? vekcal::TruncToInt32(record->GetLPF()) : 0);
    }
    // A record without samples must not leave the previous record's samples in the engine.
    if (m_nSampleCount < 1) {
        m_pDataWave->LoadSamples(0, 0, nullptr, 0.0, 0.0);
        m_pDataWave->SetSamples(0, nullptr);
    }

    m_bNewRecord = 1;
    m_pJobRecord = record;
    const int32_t layers = m_pCalRecord ? m_pCalRecord->GetLayerCount() : 0;
    m_nLastMarker = layers >= 2 ? layers - 2 : 0;
    SetPanel(record ? record->GetPanel() : "");
}

int32_t VekAG::Step(const int32_t* spacingMeans, const int32_t* spacingSigmas) {
    // Nothing to gauge: no record, or one without samples.
    if (m_nSampleCount < 1 || !m_pJobRecord) {
        m_nStatus = kStatusFailed;
        return agresult::kInvalidRecord;
    }
    int32_t r;
    try {
        r = Autogage(spacingMeans, spacingSigmas);
    } catch (...) {
        m_nStatus = kStatusFailed;
        return agresult::kStepException;
    }
    m_nStatus = r == agresult::kFinished    ? kStatusFinished
                : r == agresult::kCallAgain ? kStatusRunning
                                            : kStatusFailed;
    return r;
}

int32_t VekAG::GetGuideWaveCount() {
    return m_pCalRecord ? m_pCalRecord->GetGuideWaveCount() : 0;
}

int32_t VekAG::LoadGuideWave(int32_t n) {
    if (!m_pCalRecord || !m_pGuideWave || n < 0 || n >= m_pCalRecord->GetGuideWaveCount())
        return agresult::kInvalidGuideWave;
    const RefPtr<VekCaX::Record::GuideWave> guide =
        m_pCalRecord->GetGuideWave(static_cast<int16_t>(n));
    if (!guide)
        return agresult::kInvalidGuideWave;
    const int32_t markers = guide->GetMarkerCount();
    if (markers > kMaxMarkers || markers != m_nLastMarker + 1)
        return agresult::kInvalidGuideWave;
    const RefPtr<Data<short>> wave = guide->GetWave();
    if (!wave || wave->count < 1 || !(wave->interval > 0.0) || !std::isfinite(wave->interval))
        return agresult::kInvalidGuideWave;
    // Every marker must stand on a sample of the guide: a caliper that was never placed (0 or
    // below) or a position past the wave's end would make the engine read outside it.
    for (int32_t k = 0; k < markers; ++k) {
        const int32_t position = guide->GetMarkerPosition(static_cast<int16_t>(k));
        if (!VekIsPeakPlaced(position) || position >= wave->count)
            return agresult::kInvalidGuideWave;
    }
    const Data<double> samples(*wave);
    m_pGuideWave->LoadSamples(markers, samples.count, samples.samples, m_pDataWave->GetStartTime(),
                              wave->interval * 1e9);
    for (int32_t k = 0; k < markers; ++k)
        m_pGuideWave->GetEcho(k).centre.index = guide->GetMarkerPosition(static_cast<int16_t>(k));
    return 0;
}

void VekAG::Report(int level, int code, const char* format, ...) {
    const int severity = SeverityOf(level);
    va_list args;
    va_start(args, format);
    if (code == 0) {
        if (format) {
            va_list copy;
            va_copy(copy, args);
            const int n = std::vsnprintf(nullptr, 0, format, copy);
            va_end(copy);
            std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
            if (n > 0)
                std::vsnprintf(text.data(), text.size() + 1, format, args);
            EventLog().Log(severity, kEngineText, text);
        }
    } else if (code >= 1 && code <= 3) {
        static constexpr uint32_t kTexts[] = {kDoubleEchoText, kLowFrequencyText, kExceptionText};
        std::vector<VekMsgArg> inserts = ArgumentsOf(format, args);
        // A report that names the place in its text and passes no arguments (the exception
        // report) gives the text as the insert.
        if (inserts.empty() && format)
            inserts.emplace_back(format);
        LogInserts(severity, kTexts[code - 1], inserts);
    } else {
        EventLog().Log(severity, kUnknownText);
    }
    va_end(args);
}

void VekAG::PostStatus(int32_t code, int32_t value) const {
    if (m_statusHandler)
        m_statusHandler(code, value);
}

double ParabolicPeakOffset(double y0, double y1, double y2) {
    if ((y0 > y1 && y1 > y2) || (y0 < y1 && y1 < y2))
        return 0.0;
    const double c = (y0 + y2) * 0.5 - y1;
    if (c > -1e-6 && c < 1e-6)
        return 0.0;
    const double x = -(0.5 * y2 - 0.5 * y0) / (2.0 * c);
    if (x < -0.99 || x > 0.99)
        return 0.0;
    return x;
}
