#pragma once
// The values of the options dialog and what its OK does with them: the command fills the values
// from the settings, the dialog shows and edits them, and OK writes them back, saves the options
// file and tells the settings' observers what changed. Kept apart from the widgets so that the
// whole OK can run without a screen.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct COptionsDlgValues {
    int32_t units = 0;
    int32_t decimalComma = 0;
    // Edit 1103: the cutoff in MHz, "175" when no custom cutoff is set.
    std::string lowPassText = "175";
    // "Use Custom LPF Cutoff" (1121).
    bool useCustomLpf = false;
    int32_t exportToIpqc = 0;
    std::string dataSourceName;
    int32_t minExportConfidence = 0;
    int32_t recordsToSkip = 0;
    int32_t calLayerReadOnly = 0;
    int32_t autogaugeEnabled = 0;
    int32_t autoMarkVerified = 0;
    int32_t sortWaveRecordsBy = 0;
    int32_t autoBaseline = 0;
    int32_t showAutogaugeConfidence = 0;

    // What the Options command puts into a new dialog.
    static COptionsDlgValues FromSettings();
};

namespace optionsdlg {

inline constexpr int32_t kMaxRecordsToSkip = 20;
inline constexpr int32_t kMaxMinConfidence = 100;
inline constexpr int32_t kNoCustomLpf = -2;
inline constexpr const char* kDefaultLowPassText = "175";
inline constexpr const char* kOffText = "Off";

// A decimal number read the way the C library's string-to-integer conversion reads it (leading
// blanks, a sign, leading digits; 0 without digits), saturated to the 32-bit range instead of
// overflowing.
int32_t ParseLeadingInt(std::string_view text);

// The change handler of the two spin edits: every "f" and "O" typed is dropped, 0 or less shows
// "Off", numbers above the maximum show the maximum. The new text, or nothing when the edit is
// to stay as it is.
std::optional<std::string> SpinEditText(std::string_view text, int32_t maximum);

// The position the spin reads from its edit: the number when the whole text is one within
// 0..maximum, else 0 (so "Off" counts as 0).
int32_t SpinPosition(std::string_view text, int32_t maximum);

// The low-pass setting the dialog asks for: kNoCustomLpf when the custom cutoff is not used,
// else the cutoff, which must be a whole number of at least 1 MHz (0 would switch the filter off
// while the dialog would show the box unchecked next time). Nothing when it is not.
std::optional<int32_t> LpfCutoffFromDialog(bool useCustomLpf, std::string_view text);

// OK: writes the values into the settings (a change bit only for a value that changed), tells
// the calibration-layer and record-table subjects, saves the options file and notifies the
// settings object's observers with the change mask when it is not 0. Returns false and changes
// nothing when the custom low-pass cutoff is not acceptable.
bool ApplyOptionsDlgValues(const COptionsDlgValues& values);

}  // namespace optionsdlg
