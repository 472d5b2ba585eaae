#pragma once
// The engine's parameters as plain values. A run reads them all from the parameter table once,
// at its first step, for the calibration record in use (the table cannot change during a run),
// and the engine, its waves and its tables then read fields instead of looking names up: a
// name look-up walks the table several times (the group search and up to four composed names).
// Every field starts at the key's default and keeps it when the key is absent.

#include <cstdint>
#include <string>
#include <string_view>

class AsciiVar1Table;

// Looks names up in a parameter table the way the engine does, for one calibration record
// (its group text and record id). Each name is found through the table's own index, and the
// group a record's group text chooses is kept with the table, both shared by every reader of the
// table: making a reader costs the same however many names and groups the table holds. Names
// are compared without regard to the case of A to Z, as the INI file they come from is read.
// Borrows the table: use it while the table lives.
class AGParameterReader {
public:
    AGParameterReader(const AsciiVar1Table* table, const std::string& recordGroup,
                      const std::string& recordId);

    // The group parameter for the record: the first non-empty text of group:name:id,
    // group:name, *:name:id and *:name (at most 119 characters); empty when none.
    std::string Group(std::string_view name) const;
    // The text under the bare name (at most 119 characters); empty when absent.
    std::string Plain(std::string_view name) const;

    // Typed readers: each leaves `value` as it is when the text is absent (or, for the flags,
    // not a truth word) and says whether the text was there.
    bool GroupFlag(std::string_view name, bool& value) const;
    bool GroupInt(std::string_view name, int32_t& value) const;
    // A count: decimal only, so "0x10" reads as 0 as the C library reads it in base 10.
    bool GroupCount(std::string_view name, int32_t& value) const;
    bool GroupDouble(std::string_view name, double& value) const;
    bool PlainFlag(std::string_view name, bool& value) const;
    bool PlainDouble(std::string_view name, double& value) const;

private:
    // The text of a name in the table; null when absent.
    const std::string* Find(std::string_view name) const;
    // The first numbered group whose pattern (or name) matches the record's group text; the
    // group text itself when none does.
    std::string ChooseGroup(const std::string& recordGroup) const;

    const AsciiVar1Table* m_table;
    std::string m_group;
    std::string m_qualifier;
};

// Read when a wave is made or loaded.
struct AGWaveParameters {
    bool detectSmallFeatures = false;  // DetectSmallFeatures
    bool synthesiseBounds = false;     // AnalyzeFeatureSynthBounds (with or without its blank)
    double firstEchoThresholdFactor = 0.05;
    double echoWidthDivisor = 2.0;  // only values above 0 are taken

    static AGWaveParameters Read(const AGParameterReader& reader);
};

// Read by the offset look-up table of each guide wave.
struct AGLookupTableParameters {
    double shapeSegTestSigma = 0.2;
    double shapeZeroCrossSigma = 0.0;
    double shapeSegTestWeightFactor = 1.0;
    bool detectOverlap = false;  // EnableDetectOverlap
    bool guideBasedShapeScoring = false;
    int32_t skipFirstFeatures = 0;
    bool haveSubstratePosFactor = false;
    double substratePosFactor = 0.0;
    bool haveSubstrateAmpFactor = false;
    double substrateAmpFactor = 0.0;
    double maxSubstrateEchoDistance = 0.0;  // ns; 0 or less: no limit
    bool restrictSecondToLast = true;       // NCaliper-1_Restrict
    int32_t featuresToRestrictTo = 2;

    static AGLookupTableParameters Read(const AGParameterReader& reader);
};

// Read once per record after the first guide wave is prepared.
struct AGScoreParameters {
    static constexpr int kSigmas = 7;
    bool peakIntensity = true;
    bool ignorePointsOfInflection = true;
    // SizeReferenceEcho as given (1-based); 0 when absent.
    int32_t sizeReferenceEcho = 0;
    bool haveSizeReferenceEcho = false;
    double echoSHAPEWeight = 1.0;
    double echoSIZEWeight = -1.0;
    double echoSPACEWeight = 1.0;
    double echoZEROXWeight = 0.33;
    double echoESRATWeight = 0.0;
    double zeroXNoCrossScore = 0.333;
    double zeroXLowScore = 0.45;
    double zeroXHighScore = 0.75;
    double zeroXLowThreshold = 0.0;
    double zeroXHighThreshold = 0.15;
    double spaceCloseFeatureDegradeFactor = 1.0;
    double layerTooThinMFactor = 1.125;
    double layerTooThinNFactor = 0.75;
    double layerTooThinConfidence = 0.3;
    bool echoSPACECompareFeatures = false;
    bool layerTooThin = true;
    bool marker2Fault = false;
    bool echoSizeFirstMarker = false;
    double halfPeriodsAfterMarker1 = 3.5;  // MinHalfPeriodsFromMarker1 replaces it when given
    double spaceTolerance[kSigmas] = {1, 1, 1, 1, 1, 1, 1};
    double sizeSigmaLow[kSigmas] = {1.0, 0.35, 0.35, 3.0, 1.0, 1.0, 1.0};
    double sizeSigmaHigh[kSigmas] = {1.0, 0.35, 0.35, 3.0, 1.0, 1.0, 1.0};

    static AGScoreParameters Read(const AGParameterReader& reader);
};

// Read by the final stage, its confidence adjustments and its echo tests.
struct AGFinalParameters {
    bool thinLayerLowConfidence = true;
    bool adjustConfForCloseScores = false;
    int32_t closeScoreRatioMethod = 2;
    double closeScoreMaxDowngrade = 0.5;
    bool checkForAdjacentCalipers = true;
    int32_t suspectAdjacentCalipers = 0;
    bool adjustConfForTOFRatio = false;
    double layerTOFRatio1to2 = 1.1;
    double layerTOFRatioDowngrade1to2 = 0.5;
    bool undampedDetection = false;
    // The damping test.
    double undampedThreshold = 1.0;
    int32_t undampedFeatures = 3;
    // The double-echo test (its HalfPeriodsAfterMarker1 has a default of its own).
    double minimumCCFrequency = 75000000.0;
    bool amplitudeDetection = true;
    double percentCCEchoThreshold = 35.0;
    double ccHalfPeriodsAfterMarker1 = 1.5;
    double ccHalfPeriodsBeforeMarker2 = 1.5;
    double ccThresholdDecayRate = 25.0;

    static AGFinalParameters Read(const AGParameterReader& reader);
};

// Read at the first step of a run: the diagnostics files and the run's preparation.
struct AGStartParameters {
    bool diagFiles = false;
    std::string diagFilePath;
    double diagScoreBetterThan = 0.0;
    bool guideWaveEchoSpacing = false;
    double dataQualityThreshold = 0.025;
    // DataFullScale's text; empty when absent (the engine then keeps the value it has).
    std::string dataFullScale;

    static AGStartParameters Read(const AGParameterReader& reader);
};

// Everything a run reads.
struct AGRunParameters {
    AGStartParameters start;
    AGWaveParameters wave;
    AGLookupTableParameters table;
    AGScoreParameters score;
    AGFinalParameters final;

    static AGRunParameters Read(const AGParameterReader& reader);
};
