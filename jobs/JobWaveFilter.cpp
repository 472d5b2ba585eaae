/*
 * Chooses and applies the conditioning of a record's waveform. DecideFilter gets the cut-off from
 * EffectiveLpfCutoff and picks the method, and ConditionedWave carries it out on a copy of the
 * samples. The functions keep no state, so a decision holds only for the record and setting it was
 * made from.
 */
#include "jobs/JobWaveFilter.h"

#include <limits>

#include "core/VekCaX.h"
#include "settings/CWaveCtrlOptions.h"

namespace jobwave {

int32_t RevisionNumber(float revision) {
    // The fraction is dropped before the family tests, so 429999.5 still counts as a location
    // revision.
    return vekcal::TruncToInt32(revision);
}

bool IsLocationRevision(int32_t revision) {
    return revision >= 420000 && revision <= 429999;
}

bool IsInterpolationRevision(int32_t revision) {
    return revision >= 3200000 && revision <= 3209999;
}

int32_t LpfSetting() {
    const CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance();
    return options && options->m_pLpfCutoff ? *options->m_pLpfCutoff : kNoCustomLpf;
}

int32_t EffectiveLpfCutoff(int32_t lpfSetting, const VekWVX::Record& record) {
    const int32_t revision = RevisionNumber(record.GetRevision());
    int32_t cutoff = lpfSetting;
    if (cutoff == kNoCustomLpf) {
        const float own = record.GetLPF();
        // A location record with a negative own value keeps the negative setting here and ends as
        // kNoLpf below; it does not get the default of 175.
        if (IsLocationRevision(revision)) {
            if (own >= 0.0f)
                cutoff = vekcal::TruncToInt32(own);
        } else {
            cutoff = own <= 0.0f ? kDefaultLpf : vekcal::TruncToInt32(own);
        }
    }
    // Returns before the range checks, so the result can be 0 or less; DecideFilter tests for
    // that.
    if (IsInterpolationRevision(revision))
        return cutoff;
    if (cutoff <= 0)
        return kNoLpf;
    const RefPtr<Data<short>> wave = record.GetWave();
    // In single precision, as the gauge software compares; no waveform, no rate to filter below.
    float nyquist = 0.0f;
    if (wave) {
        const float interval = static_cast<float>(wave->interval);
        // An interval of 0 would divide by zero; infinity lets every positive cut-off pass
        // instead.
        nyquist = interval == 0.0f ? std::numeric_limits<float>::infinity() : 0.5f / interval;
    }
    // The cut-off is scaled from MHz to Hz. At an interval of 1e-9 the limit is about 5e8, so 175
    // passes and 600 gives kNoLpf.
    return static_cast<float>(cutoff) * 1000000.0f < nyquist ? cutoff : kNoLpf;
}

FilterDecision DecideFilter(int32_t lpfSetting, const VekWVX::Record& record) {
    FilterDecision decision;
    decision.cutoff = EffectiveLpfCutoff(lpfSetting, record);
    if (decision.cutoff <= 0)
        return decision;
    // A setting of -2 smooths such a record, while a setting of 100 low-pass filters it at 100.
    const bool smooth =
        IsInterpolationRevision(RevisionNumber(record.GetRevision())) && lpfSetting < 0;
    decision.conditioning = smooth ? Conditioning::Smooth : Conditioning::LowPass;
    return decision;
}

RefPtr<Data<double>> ConditionedWave(const VekWVX::Record& record, const FilterDecision& decision) {
    const RefPtr<Data<short>> wave = record.GetWave();
    // The empty array is a real object, so JobWaveModel::Show can dereference the result
    // unchecked.
    if (!wave)
        return RefPtr<Data<double>>(new Data<double>(0));
    RefPtr<Data<double>> samples(new Data<double>(*wave));
    switch (decision.conditioning) {
        case Conditioning::Smooth:
            samples->Smooth();
            break;
        case Conditioning::LowPass:
            samples->LowPassFilter(decision.cutoff);
            break;
        case Conditioning::None:
            break;
    }
    return samples;
}

}  // namespace jobwave
