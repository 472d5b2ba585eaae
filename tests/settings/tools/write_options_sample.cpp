// Writes a settings file with known values through the program's own load and save, and prints
// its path. The Python reader in tests/settings/decode_options.py checks the bytes on its own. An
// argument, when given, is stored first as the data folder setting "TROVDataFolder".

#include <cstdio>

#include "platform/RegistryStore.h"
#include "settings/COptions.h"

int main(int argc, char** argv) {
    if (argc > 1)
        WriteRegistryString(kRegKeyDataFolder, kRegValueDataFolder, argv[1]);
    COptions options;
    options.Load();
    if (!COptions::IsFileOpen())
        return 2;
    COptions::Units = 1;
    COptions::DecimalComma = 1;
    COptions::LpfCutoff = 150;
    COptions::SpareWord3 = -7;
    COptions::JobsFolder = "/data/jobs \xe9t\xe9";
    COptions::RecordsToSkip = 3;
    COptions::MinExportConfidence = 80;
    COptions::CalLayerReadOnly = 0;
    COptions::AutogaugeThreshold = 72;
    COptions::AutogaugeCalPath = std::string(300, 'c');
    COptions::AutogaugeSourceTab = 1;
    COptions::SortWaveRecordsBy = 4;
    COptions::AutoBaseline = 0;
    COptions::MinComPort = 2;
    COptions::MaxComPort = 8;
    COptions::ImportSortColumn = -3;
    COptions::ImportFileType = 2;
    COptions::GaugeExportFilterIndex = 1;
    COptions::ShowAutogaugeConfidence = 1;
    COptions::AutogaugeIniFiles = {"/opt/trov/Autogage.ini", std::string(70000, 'i')};
    COptions::AutogaugeIniIndex = 1;
    if (!options.Save())
        return 3;
    std::printf("%s\n", COptions::GetOptionsFilePath().c_str());
    return 0;
}
