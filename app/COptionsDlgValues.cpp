/*
 * Moves options between the settings and the dialog, and turns the dialog's typed text into
 * numbers. FromSettings copies the settings into a plain value object, the parsing helpers work on
 * text alone, and ApplyOptionsDlgValues writes the object back. The change mask in COptions
 * gathers the bits of settings that Write really alters, and listeners get it after the save.
 */
#include "app/COptionsDlgValues.h"

#include <cctype>
#include <limits>

#include "settings/CLogCtrlOptions.h"
#include "settings/COptions.h"

COptionsDlgValues COptionsDlgValues::FromSettings() {
    COptions::GetInstance();
    COptionsDlgValues values;
    values.units = COptions::Units;
    values.decimalComma = COptions::DecimalComma;
    // A cutoff of 0 or less means no custom filter: the field shows the default text and the
    // option is off, while 30 gives "30" and turns it on.
    values.lowPassText = COptions::LpfCutoff >= 1 ? std::to_string(COptions::LpfCutoff)
                                                  : std::string(optionsdlg::kDefaultLowPassText);
    values.useCustomLpf = COptions::LpfCutoff > 0;
    values.exportToIpqc = COptions::ExportToIpqc;
    values.dataSourceName = COptions::DataSourceName;
    values.minExportConfidence = COptions::MinExportConfidence;
    values.recordsToSkip = COptions::RecordsToSkip;
    values.calLayerReadOnly = COptions::CalLayerReadOnly;
    values.autogaugeEnabled = COptions::AutogaugeEnabled;
    values.autoMarkVerified = COptions::AutoMarkVerified;
    values.sortWaveRecordsBy = COptions::SortWaveRecordsBy;
    values.autoBaseline = COptions::AutoBaseline;
    values.showAutogaugeConfidence = COptions::ShowAutogaugeConfidence;
    return values;
}

namespace optionsdlg {

// Reads like atoi but stops at the 32-bit limits: " -12ab" gives -12, "abc" gives 0 and
// "99999999999" gives 2147483647.
int32_t ParseLeadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulate as a magnitude and stop growing once past the 32-bit range.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // The last multiplication starts from at most 2147483647, so it fits in 64 bits; further
        // digits are only skipped.
        if (magnitude < kLimit)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (negative)
        return magnitude >= kLimit ? std::numeric_limits<int32_t>::min()
                                   : static_cast<int32_t>(-magnitude);
    return magnitude >= kLimit ? std::numeric_limits<int32_t>::max()
                               : static_cast<int32_t>(magnitude);
}

// Returns the text the field should show instead, or nothing when it can stay. With a maximum of
// 10, "Off5" becomes "5", "12" becomes "10", and "0" becomes the off text.
std::optional<std::string> SpinEditText(std::string_view text, int32_t maximum) {
    std::string kept;
    size_t removed = 0;
    for (char c : text) {
        if (c == 'f' || c == 'O')
            ++removed;
        else
            kept += c;
    }
    const int32_t value = ParseLeadingInt(kept);
    std::string newText;
    if (value < 1)
        newText = kOffText;
    else if (value > maximum)
        newText = std::to_string(maximum);
    else if (removed == 0)
        return std::nullopt;
    else
        newText = std::to_string(value);
    // Keeps a field that already shows the off text from being rewritten with the same text.
    if (newText == text)
        return std::nullopt;
    return newText;
}

// Stricter than SpinEditText: apart from blanks around it the text must be all digits, and a
// number above the maximum gives 0 instead of being cut to it.
int32_t SpinPosition(std::string_view text, int32_t maximum) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty())
        return 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
    }
    const int32_t value = ParseLeadingInt(text);
    return value <= maximum ? value : 0;
}

std::optional<int32_t> LpfCutoffFromDialog(bool useCustomLpf, std::string_view text) {
    if (!useCustomLpf)
        return kNoCustomLpf;
    // 2147483647 has ten digits, and the largest ten-digit number still fits in 64 bits, so the
    // range test below sees the true value.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

namespace {

// Sets a setting and raises its bit only when the value changes.
template <class T>
void Write(T& setting, const T& value, uint32_t bit) {
    if (setting == value)
        return;
    setting = value;
    COptions::OptionsChangeMask |= bit;
}

}  // namespace

bool ApplyOptionsDlgValues(const COptionsDlgValues& values) {
    // The cutoff is checked before the first write, so a result of false means no setting was
    // changed.
    const std::optional<int32_t> lpfCutoff =
        LpfCutoffFromDialog(values.useCustomLpf, values.lowPassText);
    if (!lpfCutoff)
        return false;

    COptions* options = COptions::GetInstance();
    // Cleared before the first Write, so bits from an earlier OK are not announced again.
    COptions::OptionsChangeMask = 0;
    Write(COptions::Units, values.units, COptions::kUnitsBit);
    Write(COptions::DecimalComma, values.decimalComma, COptions::kDecimalCommaBit);
    // No control sets the export target: OK always leaves the ".prn"/XML export.
    Write(COptions::ExportToIpqc, int32_t{0}, COptions::kExportToIpqcBit);
    Write(COptions::LpfCutoff, *lpfCutoff, COptions::kLpfCutoffBit);
    Write(COptions::RecordsToSkip, values.recordsToSkip, COptions::kRecordsToSkipBit);
    Write(COptions::MinExportConfidence, values.minExportConfidence,
          COptions::kMinExportConfidenceBit);
    COptions::SetCalLayerReadOnly(values.calLayerReadOnly);
    Write(COptions::AutogaugeEnabled, values.autogaugeEnabled, COptions::kAutogaugeEnabledBit);
    Write(COptions::AutoMarkVerified, values.autoMarkVerified, COptions::kAutoMarkVerifiedBit);

    // The record tables always hear about the confidence display, changed or not.
    COptions::ShowAutogaugeConfidence = values.showAutogaugeConfidence;
    if (CLogCtrlOptions* log = CLogCtrlOptions::GetInstance()) {
        log->m_bShowConfidence = values.showAutogaugeConfidence;
        // Set just for the duration of Notify and reset afterwards, so it does not mark a later
        // notification.
        log->m_dwChanged = CLogCtrlOptions::kConfidenceDisplayChanged;
        log->Notify(0);
        log->m_dwChanged = 0;
    }
    // The sort order has no bit: the wave views read it when they next sort.
    COptions::SortWaveRecordsBy = values.sortWaveRecordsBy;
    COptions::SetAutoBaseline(values.autoBaseline);

    options->Save();
    // Each accepted OK saves, but this notification is skipped when the mask is still zero.
    if (COptions::OptionsChangeMask != 0)
        options->Notify(COptions::OptionsChangeMask);
    return true;
}

}  // namespace optionsdlg
