/*
 * Builds the texts of one job record in two stages. ReadLogRecord pulls the raw values through the
 * provider into a plain LogRecordInput, and FormatLogRecord turns that input into header strings,
 * check state and table cells without touching the document. The family decides the thickness unit
 * and the low-pass display, while the revision decides the robot fields; both stages test it with
 * the same function, so the fields read are the fields shown. Nothing is kept between calls.
 */
#include "jobs/LogRecordText.h"

#include <cstdio>

#include "core/AsciiVar1.h"
#include "core/VekCLocale.h"
#include "core/VekStringTable.h"
#include "jobs/CLogCtrlDataProvider.h"

namespace {
constexpr uint32_t kStrThickness = 9107;
constexpr uint32_t kStrThicknessMils = 9108;
constexpr uint32_t kStrThicknessMicrons = 9109;
constexpr uint32_t kStrConfidence = 9105;
constexpr uint32_t kStrTotal = 9026;
constexpr uint32_t kStrUnknownUnits = 9152;
constexpr uint32_t kStrTooThin = 9462;

// The log families cut across the unit split below: kFamilyPrn is also an inch family and
// kFamilyCsv also a units family, so neither test can replace the other.
bool IsLogFamily(int family) {
    return family == kFamilyPrn || family == kFamilyCsv;
}
bool IsInchFamily(int family) {
    return family == kFamilyWv2 || family == kFamilyPrn;
}
bool IsUnitsFamily(int family) {
    return family == kFamilyWv3 || family == kFamilyCsv;
}
}  // namespace

bool IsRobotRevision(float revision) {
    const double v = static_cast<double>(revision);
    // Written as a negation so that NaN fails too. Converting a value that long cannot hold is
    // undefined, and long may have only 32 bits.
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return false;
    const long t = static_cast<long>(v);
    return t >= 420000 && t < 430000;
}

std::string TrimText(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const size_t b = text.find_first_not_of(blanks);
    // An all-blank text has to leave here, since substr throws when it starts at npos.
    if (b == std::string::npos)
        return "";
    return text.substr(b, text.find_last_not_of(blanks) - b + 1);
}

std::string FormatRevisionText(float revision) {
    std::string s = "(" + VekFormat("%*.*f", 9, 2, static_cast<double>(revision));
    // With six digits before the point, indexes 3 and 4 hold the third and fourth digits, which
    // are overwritten: "(420012.50" becomes "(42) 12.50".
    if (s.size() > 4) {
        s[3] = ')';
        s[4] = ' ';
    }
    return s;
}

LogRecordText FormatLogRecord(const LogRecordInput& in, int visibleRows) {
    LogRecordText out;
    // Only 0 means not done: a record without the variable arrives as -1 and is shown as done.
    const bool done = in.done != 0;
    // A negative visibleRows counts as 0, so at least 3 rows exist; the default of 5 gives 8.
    const int rowCount = (visibleRows < 0 ? 0 : visibleRows) + 3;
    out.rows.assign(static_cast<size_t>(rowCount), {});

    out.panel = TrimText(in.panel);
    out.job = TrimText(in.job);
    out.operatorName = TrimText(in.operatorName);
    if (done) {
        out.date = TrimText(in.date);
        out.time = TrimText(in.time);
        out.revision = FormatRevisionText(in.revision);
    }
    out.record = VekFormat("%d / %d", in.record + 1, in.recordCount);

    const double cutoff = static_cast<double>(in.lpfCutoff);
    // Truncates, so 150.9 gives 150. NaN and values beyond int give 0, because casting them would
    // be undefined.
    const int v = (cutoff > -2147483648.0 && cutoff < 2147483648.0) ? static_cast<int>(cutoff) : 0;
    if (IsRobotRevision(in.revision)) {
        out.robotFieldsShown = true;
        out.location = VekFormat("%d / %d", in.location.m_nLocation, in.location.m_nPlacement);
        out.robot = VekFormat("R%02d / X%02d", in.location.m_nRobot, in.location.m_nSensor);
        out.temperature = in.temperature;
        // The setting is added in brackets only when it is not negative and differs from the
        // cut-off used: cut-off 150 with setting 175 gives "150 (175)", with setting -2 just
        // "150".
        out.lpf = (in.lpfSetting >= 0 && in.lpfSetting != v)
                      ? VekFormat("%d (%d)", v, in.lpfSetting)
                      : VekFormat("%d", v);
    } else if (IsLogFamily(in.family)) {
        out.lpfShown = false;
    } else {
        // A record without a cut-off of its own falls back to the setting, with -2 shown as 175.
        const int shown = v != 0 ? v : (in.lpfSetting == -2 ? 175 : in.lpfSetting);
        out.lpf = VekFormat("%d", shown);
    }

    out.checkEnabled = done && !IsLogFamily(in.family);
    // A done record whose flag is none of -1, 0 and 1 keeps checkState at -1, which leaves the box
    // as it is.
    if (!done)
        out.checkState = 0;
    else if (in.logFlag == -1 || in.logFlag == 1)
        out.checkState = 1;
    else if (in.logFlag == 0)
        out.checkState = 0;

    const bool microns = IsUnitsFamily(in.family) && in.units == 1;
    if (IsInchFamily(in.family))
        out.thicknessTitle = VekLoadString(kStrThickness);
    else if (IsUnitsFamily(in.family))
        out.thicknessTitle = VekLoadString(in.units == 0   ? kStrThicknessMils
                                           : in.units == 1 ? kStrThicknessMicrons
                                                           : kStrThickness);
    else
        out.thicknessTitle = VekLoadString(kStrThickness);
    out.confidenceTitle = in.showConfidence ? VekLoadString(kStrConfidence) : " ";

    int shownLayers = 0;
    double total = 0;
    if (done) {
        const int count = static_cast<int>(in.layers.size());
        for (int i = 0; i < count; ++i) {
            const LogRecordLayer& L = in.layers[static_cast<size_t>(i)];
            const bool edge = i == 0 || i == count - 1;
            // The outer layers never show time, thickness or confidence, and a log flag of 0
            // blanks these for every layer. Blanked layers also stay out of the total.
            const bool blankData = edge || in.logFlag == 0;
            std::array<std::string, LogRecordText::kColumns> cells;
            cells[0] = edge ? " " : VekFormat("%d", i);
            cells[1] = TrimText(L.name);
            cells[2] = TrimText(L.code);
            cells[3] = TrimText(L.vendor);
            cells[4] = edge ? " " : VekFormat("%06.0f", L.velocity);
            cells[5] = blankData ? " " : VekFormat("%06.2f", L.time);
            if (blankData) {
                cells[6] = " ";
            } else if (IsInchFamily(in.family)) {
                cells[6] = VekFormat("%7.3f ", L.thickness);
                total += L.thickness;
            } else if (IsUnitsFamily(in.family) && in.units == 0) {
                cells[6] = VekFormat("%6.3f ", L.thickness);
                total += L.thickness;
            } else if (microns) {
                // The total adds up converted, unrounded values, so it needs no conversion of its
                // own and can differ in the last digit from the sum of the cells. A thickness of 2
                // shows as 50.80.
                cells[6] = VekFormat("%6.2f ", L.thickness * 25.4);
                total += L.thickness * 25.4;
            } else {
                cells[6] = VekLoadString(kStrUnknownUnits);
            }
            if (!in.showConfidence || blankData) {
                cells[7] = " ";
            } else {
                const double c = L.confidence * 100.0;
                // A negative confidence marks a layer as too thin, its size still being the
                // percentage: -0.85 gives " 85" followed by the too-thin text.
                cells[7] = c < 0 ? VekFormat("%*.*f", 3, 0, -c) + " " + VekLoadString(kStrTooThin)
                                 : VekFormat("%*.*f", 3, 0, c);
            }
            // Rows beyond the list's fixed rows are not shown.
            if (i < rowCount)
                out.rows[static_cast<size_t>(i)] = std::move(cells);
            ++shownLayers;
        }
    }

    const int t = shownLayers;
    // The total takes the row after the last layer. With 8 rows, 7 layers leave it the last one,
    // while 8 layers or more leave no room and it is dropped.
    if (t < rowCount && done) {
        auto& row = out.rows[static_cast<size_t>(t)];
        row[5] = VekLoadString(kStrTotal);
        if (in.logFlag == 0)
            row[6] = " ";
        else if (IsInchFamily(in.family))
            row[6] = VekFormat("%7.3f", total);
        else if (IsUnitsFamily(in.family) && in.units == 0)
            row[6] = VekFormat("%6.3f", total);
        else if (microns)
            row[6] = VekFormat("%6.2f", total);
        else
            row[6] = "Unknown units";
    }
    return out;
}

namespace {
// Constructing a std::string from a null pointer is undefined, so null provider texts become empty
// here.
std::string Text(const char* s) {
    return s ? std::string(s) : std::string();
}
}  // namespace

LogRecordInput ReadLogRecord(CLogCtrlDataProvider& p, int record, int family,
                             const LogRecordSettings& settings) {
    LogRecordInput in;
    in.family = family;
    in.record = record;
    in.recordCount = p.GetRecordCount();
    in.revision = p.GetRevision(record);
    RefPtr<AsciiVarTableX> vars = p.GetVariables(record);
    int32_t done = -1;
    // Sets -1 again after a failed read, so the result does not depend on what GetInt left in the
    // variable.
    if (!vars || vars->GetInt("done", &done) < 0)
        done = -1;
    in.done = done;
    in.panel = Text(p.GetPanelName(record));
    in.job = Text(p.GetJobNumber(record));
    in.operatorName = Text(p.GetOperator(record));
    // Trimmed before the conversion, so formatDate gets no surrounding blanks; without a callback
    // the trimmed date is used unchanged.
    const std::string date = TrimText(Text(p.GetDate(record)));
    in.date = settings.formatDate ? settings.formatDate(date, settings.formatDateContext) : date;
    in.time = Text(p.GetTime(record));
    in.lpfCutoff = p.GetLpfCutoff(record);
    in.lpfSetting = settings.lpfSetting;
    in.units = settings.units;
    in.showConfidence = settings.showConfidence;
    in.logFlag = p.GetLogFlag(record);
    // Needs the revision and panel read above, as the location is worked out from both the
    // variables and the panel name.
    if (IsRobotRevision(in.revision)) {
        in.location = RecordLocation(vars.Get(), TrimText(in.panel));
        in.temperature = RecordTemperatureText(vars.Get());
    }
    const int layers = p.GetLayerCount(record);
    for (int j = 0; j < layers; ++j) {
        LogRecordLayer l;
        l.name = Text(p.GetLayerName(record, j));
        l.code = Text(p.GetLayerCode(record, j));
        l.vendor = Text(p.GetLayerVendor(record, j));
        l.velocity = p.GetLayerVelocity(record, j);
        l.time = p.GetLayerTime(record, j);
        l.thickness = p.GetLayerThickness(record, j);
        l.confidence = p.GetLayerConfidence(record, j);
        in.layers.push_back(std::move(l));
    }
    return in;
}
