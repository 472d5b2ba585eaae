/*
 * Reads the autogauge settings out of a table of named text variables into plain parameter
 * structs. An AGParameterReader is made for one record: it first settles which parameter group the
 * record belongs to, then answers look-ups by name, either within that group with fallbacks or by
 * the plain name alone. The Read functions start from each struct's defaults and overwrite only
 * what the table supplies, with a few switches and texts that are assigned regardless. Chosen
 * groups are cached in the table itself, so readers made later on the same table share them.
 */
#include "autogauge/AGParameters.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "autogauge/VekAGX.h"
#include "core/AsciiVar1.h"
#include "core/WildcardMatch.h"

namespace {

// A look-up returns at most this many characters, as the engine's 120-character buffer holds.
constexpr size_t kMostText = VekAGX::kParamBufferSize - 1;

std::string Cut(const std::string& text) {
    return text.substr(0, std::min(text.size(), kMostText));
}

}  // namespace

// The groups that records' group texts chose in a parameter table, each with the variables the
// search read and their texts then: kept with the table, so the numbered groups are searched
// once per group text and not again for every record, unless a text read has changed since.
class AGGroupChoices : public AsciiVar1Table::Derived {
public:
    // A job's records share a few group texts; past this many the oldest choice is dropped, so
    // a job of ever new texts keeps the choices few.
    static constexpr size_t kMostTexts = 64;

    // The variables are pointers that this struct does not own, and the texts beside them are
    // whole, not cut, so a change past the look-up limit also counts as a change.
    struct Choice {
        std::string recordGroup;
        std::string group;
        std::vector<std::pair<const AsciiVar1*, std::string>> read;
    };

    // The group chosen for the text, while every text the search read is as it was; else null.
    const std::string* Find(const std::string& recordGroup) const {
        // Keep leaves at most one choice per group text, so the first match decides. A stale
        // choice gives null and stays until Keep replaces it. The returned pointer refers into
        // m_choices and holds only until the next Keep.
        for (const Choice& c : m_choices) {
            if (c.recordGroup != recordGroup)
                continue;
            for (const auto& [var, text] : c.read)
                if (var->Value() != text)
                    return nullptr;
            return &c.group;
        }
        return nullptr;
    }
    // New choices go to the end, so the front is the oldest. A choice for a known text replaces
    // the old one without dropping another; a new text arriving at 64 entries removes the front
    // one, and the count stays 64.
    void Keep(Choice choice) {
        const auto same = std::find_if(m_choices.begin(), m_choices.end(), [&](const Choice& c) {
            return c.recordGroup == choice.recordGroup;
        });
        if (same != m_choices.end())
            m_choices.erase(same);
        else if (m_choices.size() >= kMostTexts)
            m_choices.erase(m_choices.begin());
        m_choices.push_back(std::move(choice));
    }

private:
    std::vector<Choice> m_choices;
};

AGParameterReader::AGParameterReader(const AsciiVar1Table* table, const std::string& recordGroup,
                                     const std::string& recordId)
    : m_table(table), m_qualifier(recordId) {
    // Without a table there is nothing to search, so the record's own text stands as the group.
    m_group = m_table ? ChooseGroup(recordGroup) : recordGroup;
}

// Returns the cached group if it still holds; otherwise walks the numbered groups, noting each
// variable it reads, and caches the result. When no pattern matches, the record's group text is
// itself the group, and that outcome is cached too.
std::string AGParameterReader::ChooseGroup(const std::string& recordGroup) const {
    // The cast gives null both when the table keeps nothing and when it keeps an object of another
    // type; either way a new cache is made below.
    auto* choices = dynamic_cast<AGGroupChoices*>(m_table->GetDerived());
    if (choices)
        if (const std::string* group = choices->Find(recordGroup))
            return *group;
    AGGroupChoices::Choice choice{recordGroup, recordGroup, {}};
    // The text of a variable, which the choice then depends on; empty when absent.
    const auto read = [this, &choice](const std::string& name) {
        const AsciiVar1* var = m_table->FindAnyCase(name);
        if (!var)
            return std::string();
        choice.read.emplace_back(var, var->Value());
        return Cut(var->Value());
    };
    // Numbering starts at 0 and ends at the first absent or empty entry: with $Group:0 and
    // $Group:2 but no $Group:1, the last is never looked at. The lowest number that matches wins,
    // so narrow patterns must come before broad ones.
    for (int32_t n = 0; n < INT32_MAX; ++n) {
        const std::string g = read("$Group:" + std::to_string(n));
        if (g.empty())
            break;
        std::string pattern = read(g + ":Pattern");
        // A group without a pattern is matched by its own name: if $Group:0 is "Steel" and
        // Steel:Pattern is absent, the pattern is "Steel".
        if (pattern.empty())
            pattern = g;
        if (WildcardMatch(pattern, recordGroup)) {
            choice.group = g;
            break;
        }
    }
    if (!choices) {
        // The table shares ownership of the cache, which keeps the raw pointer usable after the
        // shared pointer is moved away.
        auto kept = std::make_shared<AGGroupChoices>();
        choices = kept.get();
        m_table->KeepDerived(std::move(kept));
    }
    // Copied first, because the move on the next line empties the choice.
    const std::string group = choice.group;
    choices->Keep(std::move(choice));
    return group;
}

// Gives the whole text, uncut, as a pointer into the table; null means no table or no such
// variable.
const std::string* AGParameterReader::Find(std::string_view name) const {
    const AsciiVar1* var = m_table ? m_table->FindAnyCase(name) : nullptr;
    return var ? &var->Value() : nullptr;
}

// Tries the most specific key first. For group "Steel", name "PeakIntensity" and record id "7" the
// order is Steel:PeakIntensity:7, Steel:PeakIntensity, *:PeakIntensity:7, *:PeakIntensity. An
// empty text counts as absent and lets the next key answer, so an entry cannot be blanked to hide
// a more general one.
std::string AGParameterReader::Group(std::string_view name) const {
    if (!m_table)
        return {};
    // The four names in turn, composed in one buffer.
    const struct {
        std::string_view group;
        bool qualified;
    } names[] = {{m_group, true}, {m_group, false}, {"*", true}, {"*", false}};
    std::string key;
    // The longest key needs two colons, plus one character for "*" when the group is empty; 4
    // covers both.
    key.reserve(m_group.size() + name.size() + m_qualifier.size() + 4);
    for (const auto& n : names) {
        key.assign(n.group);
        key += ':';
        key += name;
        if (n.qualified) {
            key += ':';
            key += m_qualifier;
        }
        const std::string* text = Find(key);
        if (text && !text->empty())
            return Cut(*text);
    }
    return {};
}

std::string AGParameterReader::Plain(std::string_view name) const {
    const std::string* text = Find(name);
    return text ? Cut(*text) : std::string();
}

// The result tells whether a text was found, not whether it was understood: a word that is neither
// yes nor no returns true and leaves the value as it was.
bool AGParameterReader::GroupFlag(std::string_view name, bool& value) const {
    const std::string text = Group(name);
    const int word = AGTruthWord(text.c_str());
    if (word >= 0)
        value = word == 1;
    return !text.empty();
}

// On false the value is untouched, so callers can pass a field that already holds its default.
// GroupCount and GroupDouble keep the same rule and differ only in how the text is converted.
bool AGParameterReader::GroupInt(std::string_view name, int32_t& value) const {
    const std::string text = Group(name);
    if (text.empty())
        return false;
    value = AGTextToInt(text.c_str());
    return true;
}

bool AGParameterReader::GroupCount(std::string_view name, int32_t& value) const {
    const std::string text = Group(name);
    if (text.empty())
        return false;
    value = AGTextToDecimalInt(text.c_str());
    return true;
}

bool AGParameterReader::GroupDouble(std::string_view name, double& value) const {
    const std::string text = Group(name);
    if (text.empty())
        return false;
    value = AGTextToDouble(text.c_str());
    return true;
}

// Treats unknown words as GroupFlag does, but looks up the bare name only, with no group, record
// id or "*" fallback.
bool AGParameterReader::PlainFlag(std::string_view name, bool& value) const {
    const std::string text = Plain(name);
    const int word = AGTruthWord(text.c_str());
    if (word >= 0)
        value = word == 1;
    return !text.empty();
}

bool AGParameterReader::PlainDouble(std::string_view name, double& value) const {
    const std::string text = Plain(name);
    if (text.empty())
        return false;
    value = AGTextToDouble(text.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------------

AGWaveParameters AGWaveParameters::Read(const AGParameterReader& r) {
    AGWaveParameters p;
    // Switches that only a truth word meaning yes turns on.
    const auto on = [](const std::string& text) { return AGTruthWord(text.c_str()) == 1; };
    p.detectSmallFeatures = on(r.Group("DetectSmallFeatures"));
    // The key is known with a trailing blank, which an INI file cannot hold (names are
    // trimmed); the trimmed spelling is accepted as well so the switch can be set at all.
    std::string synth = r.Group("AnalyzeFeatureSynthBounds ");
    // The blank-ended name is tried through all four keys first, so even its "*" entry wins over a
    // group's own entry under the trimmed name.
    if (synth.empty())
        synth = r.Group("AnalyzeFeatureSynthBounds");
    p.synthesiseBounds = on(synth);
    r.PlainDouble("FirstEchoThresholdFactor", p.firstEchoThresholdFactor);
    // Read into a local so that a zero or negative divisor is dropped and the field keeps its
    // default.
    double divisor = 2.0;
    if (r.GroupDouble("EchoWidthDivisor", divisor) && divisor > 0.0)
        p.echoWidthDivisor = divisor;
    return p;
}

AGLookupTableParameters AGLookupTableParameters::Read(const AGParameterReader& r) {
    AGLookupTableParameters p;
    r.GroupDouble("ShapeScoreSegTestSigma", p.shapeSegTestSigma);
    r.GroupDouble("ShapeScoreZeroCrossSigma", p.shapeZeroCrossSigma);
    r.GroupDouble("ShapeScoreSegTestWeightFactor", p.shapeSegTestWeightFactor);
    r.GroupFlag("EnableDetectOverlap", p.detectOverlap);
    // Assigned directly, so an absent or unknown word switches this off whatever the struct's
    // default is.
    p.guideBasedShapeScoring = AGTruthWord(r.Plain("GuideBasedSHAPEScoring").c_str()) == 1;
    r.GroupCount("SkipFirstFeatures", p.skipFirstFeatures);
    // The flag records that the table had a text, which tells a configured factor apart from one
    // left at its default.
    p.haveSubstratePosFactor = r.GroupDouble("SubstratePosFactor", p.substratePosFactor);
    p.haveSubstrateAmpFactor = r.GroupDouble("SubstrateAmpFactor", p.substrateAmpFactor);
    r.GroupDouble("MaxSubstrateEchoDistance", p.maxSubstrateEchoDistance);
    // Absent or any word but a "no" keeps the restriction.
    p.restrictSecondToLast = AGTruthWord(r.Group("NCaliper-1_Restrict").c_str()) != 0;
    r.GroupCount("FeaturesToRestrictTo", p.featuresToRestrictTo);
    return p;
}

AGScoreParameters AGScoreParameters::Read(const AGParameterReader& r) {
    AGScoreParameters p;
    r.GroupFlag("PeakIntensity", p.peakIntensity);
    r.GroupFlag("IgnorePointsOfInflection", p.ignorePointsOfInflection);
    p.haveSizeReferenceEcho = r.GroupInt("SizeReferenceEcho", p.sizeReferenceEcho);
    const struct {
        const char* name;
        double* value;
    } doubles[] = {
        {"EchoSHAPEWeight", &p.echoSHAPEWeight},
        {"EchoSIZEWeight", &p.echoSIZEWeight},
        {"EchoSPACEWeight", &p.echoSPACEWeight},
        {"EchoZEROXWeight", &p.echoZEROXWeight},
        {"EchoESRATWeight", &p.echoESRATWeight},
        {"ZeroXNoCrossScore", &p.zeroXNoCrossScore},
        {"ZeroXLowScore", &p.zeroXLowScore},
        {"ZeroXHighScore", &p.zeroXHighScore},
        {"ZeroXLowThreshold", &p.zeroXLowThreshold},
        {"ZeroXHighThreshold", &p.zeroXHighThreshold},
        {"SpaceCloseFeatureDegradeFactor", &p.spaceCloseFeatureDegradeFactor},
        {"LayerTooThin_M_Factor", &p.layerTooThinMFactor},
        {"LayerTooThin_N_Factor", &p.layerTooThinNFactor},
        {"LayerTooThinConfidence", &p.layerTooThinConfidence},
    };
    // The pointers lead into p, so each name found overwrites its own field and the others keep
    // their defaults.
    for (const auto& d : doubles)
        r.GroupDouble(d.name, *d.value);
    r.GroupFlag("EchoSPACECompareFeatures", p.echoSPACECompareFeatures);
    r.GroupFlag("LayerTooThin", p.layerTooThin);
    r.GroupFlag("Marker2Fault", p.marker2Fault);
    r.GroupFlag("EchoSizeFirstMarker", p.echoSizeFirstMarker);
    r.PlainDouble("HalfPeriodsAfterMarker1", p.halfPeriodsAfterMarker1);
    // Both names fill one field, and the group look-up comes second so that it overrides the plain
    // value; when it finds nothing, the plain value or the default remains.
    r.GroupDouble("MinHalfPeriodsFromMarker1", p.halfPeriodsAfterMarker1);

    char name[32];
    for (int i = 0; i < 5; ++i) {
        // Names count from 1 and the arrays from 0, so SpaceTolerance1 goes to element 0.
        std::snprintf(name, sizeof name, "SpaceTolerance%d", i + 1);
        r.GroupDouble(name, p.spaceTolerance[i]);
        std::snprintf(name, sizeof name, "SizeSigma%d", i + 1);
        // One sigma serves both sides until a separate upper one is given.
        if (r.GroupDouble(name, p.sizeSigmaLow[i]))
            p.sizeSigmaHigh[i] = p.sizeSigmaLow[i];
    }
    // Must follow the loop above, which would otherwise overwrite these values. With SizeSigma2 =
    // 0.3 and SizeSigmaLG2 = 0.5, element 1 ends as low 0.3 and high 0.5; without the second entry
    // both are 0.3.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "SizeSigmaLG%d", i + 1);
        r.GroupDouble(name, p.sizeSigmaHigh[i]);
    }
    return p;
}

AGFinalParameters AGFinalParameters::Read(const AGParameterReader& r) {
    AGFinalParameters p;
    r.GroupFlag("ThinLayerLowConfidence", p.thinLayerLowConfidence);
    r.GroupFlag("AdjustConfForCloseScores", p.adjustConfForCloseScores);
    r.GroupInt("CloseScoreRatioMethod", p.closeScoreRatioMethod);
    r.GroupDouble("CloseScoreMaxDowngrade", p.closeScoreMaxDowngrade);
    r.GroupFlag("CheckForAdjacentCalipers", p.checkForAdjacentCalipers);
    r.GroupInt("SuspectAdjacentCalipers", p.suspectAdjacentCalipers);
    r.GroupFlag("AdjustConfForTOFRatio", p.adjustConfForTOFRatio);
    r.GroupDouble("LayerTOFRatio1to2", p.layerTOFRatio1to2);
    r.GroupDouble("LayerTOFRatioDowngrade1to2", p.layerTOFRatioDowngrade1to2);
    r.PlainFlag("UndampedDetection", p.undampedDetection);
    r.PlainDouble("UndampedThreshold", p.undampedThreshold);
    const std::string features = r.Plain("UndampedFeatures");
    // The test keeps the default when the entry is absent, as the reader's own number look-ups do.
    if (!features.empty())
        p.undampedFeatures = AGTextToInt(features.c_str());
    r.PlainDouble("MinimumCCFrequency", p.minimumCCFrequency);
    r.PlainFlag("AmplitudeDetection", p.amplitudeDetection);
    r.PlainDouble("PercentCCEchoThreshold", p.percentCCEchoThreshold);
    // AGScoreParameters reads this same plain name into a field of its own, so changing the entry
    // can affect both.
    r.PlainDouble("HalfPeriodsAfterMarker1", p.ccHalfPeriodsAfterMarker1);
    r.PlainDouble("HalfPeriodsBeforeMarker2", p.ccHalfPeriodsBeforeMarker2);
    r.PlainDouble("CCThresholdDecayRate", p.ccThresholdDecayRate);
    return p;
}

AGStartParameters AGStartParameters::Read(const AGParameterReader& r) {
    AGStartParameters p;
    p.diagFiles = AGTruthWord(r.Plain("DiagFiles").c_str()) == 1;
    // Copied as found: an absent entry leaves an empty path, and a long one is cut to the look-up
    // limit.
    p.diagFilePath = r.Plain("DiagFilePath");
    r.PlainDouble("DiagScoreBetterThan", p.diagScoreBetterThan);
    r.GroupFlag("GuideWaveEchoSpacing", p.guideWaveEchoSpacing);
    r.PlainDouble("DataQualityThreshold", p.dataQualityThreshold);
    p.dataFullScale = r.Plain("DataFullScale");
    return p;
}

// The five blocks read independently from one reader, so they share the same chosen group and
// record id, and their order does not matter.
AGRunParameters AGRunParameters::Read(const AGParameterReader& r) {
    AGRunParameters p;
    p.start = AGStartParameters::Read(r);
    p.wave = AGWaveParameters::Read(r);
    p.table = AGLookupTableParameters::Read(r);
    p.score = AGScoreParameters::Read(r);
    p.final = AGFinalParameters::Read(r);
    return p;
}
