#pragma once
// The value each setting starts with. The settings' own initialisation, the reset after a damaged
// options file and every other reader of a default take it from here, so each default is written
// once.

#include <cstdint>
#include <string_view>

#include "core/ProgramConstants.h"

struct SettingsDefaults {
    int32_t units = 0;
    int32_t decimalComma = 0;
    int32_t exportToIpqc = 0;
    int32_t spareWord2 = 1;
    int32_t spareWord1 = 9600;
    int32_t spareWord3 = 0;
    int32_t lpfCutoff = -2;  // no custom cutoff
    std::string_view dataSourceName = kDefaultDataSourceName;
    int32_t recordsToSkip = 0;
    int32_t minExportConfidence = 0;
    int32_t calLayerReadOnly = 1;
    int32_t autogaugeEnabled = 1;
    int32_t autoMarkVerified = 1;
    int32_t autoBaseline = 1;
    int32_t minComPort = 1;
    int32_t maxComPort = 6;
    int32_t importSortColumn = 0;
    int32_t importFileType = 0;
    int32_t gaugeExportFilterIndex = 0;
    int32_t autogaugeAdvancedLayout = 0;
    int32_t autogaugeThreshold = 65;
    std::string_view autogaugeCalPath;
    int32_t autogaugeSourceTab = 0;
    int32_t sortWaveRecordsBy = 0;
    int32_t showAutogaugeConfidence = 0;
    int32_t autogaugeIniIndex = 0;
    // Empty until the settings object is built; it then names the data folder's "Jobs", which is
    // also what the reset after damage gives it. The Autogauge INI list starts empty.
    std::string_view jobsFolder;
};

inline constexpr SettingsDefaults kSettingsDefaults{};
