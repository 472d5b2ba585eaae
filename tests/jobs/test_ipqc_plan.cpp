// The IPQC export's rules without a database: identifiers from list items, film types, the time
// stamp, the film rows, and the dialog's item texts and preselection searches.

#include <gtest/gtest.h>

#include "jobs/IPQCPlan.h"
#include "tests/jobs/IPQCTestSupport.h"

using ipqctest::FakeJob;

TEST(IPQCPlan, IdentifiersAreReadBeforeTheFirstParenthesis) {
    struct Case {
        const char* text;
        int64_t minimum, maximum;
        IPQCId::Status status;
        int32_t value;
    } const cases[] = {
        {"12 (Sedan)", INT32_MIN, INT32_MAX, IPQCId::kOk, 12},
        {"  07 (Coupe)", INT32_MIN, INT32_MAX, IPQCId::kOk, 7},
        {"12(", INT32_MIN, INT32_MAX, IPQCId::kOk, 12},
        {"-3 (x)", INT32_MIN, INT32_MAX, IPQCId::kOk, -3},
        {"+5 (x)", INT32_MIN, INT32_MAX, IPQCId::kOk, 5},
        {"12abc (x)", INT32_MIN, INT32_MAX, IPQCId::kOk, 12},
        {"(x", INT32_MIN, INT32_MAX, IPQCId::kInvalid, 0},
        {"Sedan (12)", INT32_MIN, INT32_MAX, IPQCId::kInvalid, 0},
        {"00 (Zero)", INT32_MIN, INT32_MAX, IPQCId::kInvalid, 0},
        {"12 Sedan", INT32_MIN, INT32_MAX, IPQCId::kNoParenthesis, 0},
        {"", INT32_MIN, INT32_MAX, IPQCId::kNoParenthesis, 0},
        {"2147483647 (max)", INT32_MIN, INT32_MAX, IPQCId::kOk, INT32_MAX},
        {"2147483648 (over)", INT32_MIN, INT32_MAX, IPQCId::kInvalid, 0},
        {"99999999999999999999 (x)", INT32_MIN, INT32_MAX, IPQCId::kInvalid, 0},
        // The base colour's column holds 16 bits: 70000 is refused, not cut to 4464.
        {"70000 (B12 - Blue)", INT16_MIN, INT16_MAX, IPQCId::kInvalid, 0},
        {"65536 (x)", INT16_MIN, INT16_MAX, IPQCId::kInvalid, 0},
        {"32767 (x)", INT16_MIN, INT16_MAX, IPQCId::kOk, 32767},
        {"-32768 (x)", INT16_MIN, INT16_MAX, IPQCId::kOk, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IPQCId id = ParseIPQCId(c.text, c.minimum, c.maximum);
        EXPECT_EQ(id.status, c.status);
        EXPECT_EQ(id.value, c.value);
    }
}

TEST(IPQCPlan, FilmTypeFollowsTheLayerNumbersInBaseClearPrimeOrder) {
    struct Case {
        int32_t clear, base, prime, layer, type;
    } const cases[] = {
        {1, 2, 3, 1, 1},
        {1, 2, 3, 2, 0},
        {1, 2, 3, 3, 2},
        {1, 2, 3, 4, 3},
        {1, 2, 3, 5, 4},
        // Equal numbers: the earlier coat wins (base before clear before prime).
        {2, 2, 3, 2, 0},
        {1, 3, 1, 1, 1},
        {3, 1, 3, 3, 1},
        {4, 4, 4, 4, 0},
        // A layer no number names keeps its index less one.
        {4, 5, 5, 1, 0},
        {4, 5, 5, 2, 1},
    };
    for (const Case& c : cases) {
        IPQCDialogValues v;
        v.clearLayer = c.clear;
        v.baseLayer = c.base;
        v.primeLayer = c.prime;
        EXPECT_EQ(IPQCFilmType(c.layer, v), c.type) << "clear " << c.clear << " base " << c.base
                                                    << " prime " << c.prime << " layer " << c.layer;
    }
}

TEST(IPQCPlan, TimeStampIsReadAsMonthDayYearAndRefusedWhenInvalid) {
    struct Case {
        const char* date;
        const char* time;
        bool valid;
        OdbcTimestamp stamp;
    } const cases[] = {
        {"03/04/2010", "13:14:15", true, {2010, 3, 4, 13, 14, 15}},
        {"3/4/2010", "1:02:03", true, {2010, 3, 4, 1, 2, 3}},
        {"02/29/2012", "00:00:00", true, {2012, 2, 29, 0, 0, 0}},
        {"12/31/1999", "23:59:59", true, {1999, 12, 31, 23, 59, 59}},
        {"02/29/2011", "00:00:00", false, {}},
        {"02/30/2010", "10:00:00", false, {}},
        {"13/01/2010", "10:00:00", false, {}},
        {"00/10/2010", "10:00:00", false, {}},
        {"03/04/2010", "24:00:00", false, {}},
        {"03/04/2010", "10:60:00", false, {}},
        {"03/04/2010", "10:00", false, {}},
        {"2010-03-04", "10:00:00", false, {}},
        {"03/04/2010 ", "10:00:00", false, {}},
        {"03/04/10x", "10:00:00", false, {}},
        {"", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        const auto stamp = ParseIPQCTimeStamp(c.date, c.time);
        ASSERT_EQ(stamp.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*stamp, c.stamp);
        }
    }
}

TEST(IPQCPlan, FilmRowsComeFromTheInnerLayersOfEveryRecord) {
    FakeJob job = FakeJob::Standard(3);
    job.records[1].layers.resize(2);  // two layers: no film
    job.records[2].layers.resize(1);
    job.records[0].layers[2].thickness = -1.0f;  // a layer without thickness is written so
    IPQCDialogValues v;
    const std::vector<int32_t> ids = {101, -1, -1};
    const std::vector<IPQCFilmRow> expected = {
        {1, 101, 1, double(0.1f)}, {1, 101, 0, -1.0}, {1, 101, 2, double(0.3f)}};
    EXPECT_EQ(PlanIPQCFilmRows(job, v, ids), expected);
    EXPECT_EQ(IPQCPointsWithFilms(job), std::vector<int32_t>{1});

    // Five layers per record: three rows each, in record and layer order.
    FakeJob five = FakeJob::Standard(4);
    const auto rows = PlanIPQCFilmRows(five, v, {11, 12, 13, 14});
    ASSERT_EQ(rows.size(), 12u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].point, int32_t(i / 3 + 1));
        EXPECT_EQ(rows[i].sensorLocationId, int32_t(i / 3 + 11));
        EXPECT_EQ(rows[i].thickness, double(float(i / 3) + float(i % 3 + 1) / 10.0f));
    }
    EXPECT_EQ(IPQCPointsWithFilms(five), (std::vector<int32_t>{1, 2, 3, 4}));

    // Seven layers: layers 4 and 5 keep their index less one.
    FakeJob seven = FakeJob::Standard(1);
    seven.records[0].layers.insert(seven.records[0].layers.begin() + 4, 2, {"Extra", "E", 9.0f});
    const auto sevenRows = PlanIPQCFilmRows(seven, v, {1});
    ASSERT_EQ(sevenRows.size(), 5u);
    EXPECT_EQ(sevenRows[3].type, 3);
    EXPECT_EQ(sevenRows[4].type, 4);
}

TEST(IPQCPlan, DialogItemTexts) {
    EXPECT_EQ(IPQCIdNameItem(7, "Sedan"), "07 (Sedan)");
    EXPECT_EQ(IPQCIdNameItem(123, "Wagon"), "123 (Wagon)");
    EXPECT_EQ(IPQCIdNameItem(-4, "Odd"), "-4 (Odd)");
    EXPECT_EQ(IPQCColorItem(5, "B12", "Blue Metallic"), "05 (B12 - Blue Metallic)");
    EXPECT_EQ(IPQCColorItem(1000, "", ""), "1000 ( - )");
    // What the export reads back from an item is the identifier.
    EXPECT_EQ(ParseIPQCId(IPQCColorItem(5, "B12", "Blue")).value, 5);
}

TEST(IPQCPlan, ColourPreselectionSearches) {
    const std::vector<std::string> base = {"04 (XB12 - Other Blue)", "05 (B12 - Blue Metallic)",
                                           "06 (B123 - Blue Light)"};
    // The base search starts with "(": an item with the code after another letter does not match.
    EXPECT_EQ(IPQCBaseColorSearch("B12"), "(B12");
    EXPECT_EQ(IPQCFindItemContaining(base, IPQCBaseColorSearch("B12")), 1);
    EXPECT_EQ(IPQCFindItemContaining(base, IPQCBaseColorSearch("B123")), 2);
    EXPECT_EQ(IPQCFindItemContaining(base, IPQCBaseColorSearch("Q9")), -1);

    struct Clear {
        const char* name;
        std::optional<std::string> search;
    } const clears[] = {
        {"Clear", "Clear"},
        {"Clearcoat", "Clearcoat"},
        {"2K Clear", "Clear"},
        {"Super Clearcoat Gloss", "Clearcoat"},
        {"Gloss Coat Clear", std::nullopt},  // only the first two words count
        {"Gloss", std::nullopt},
        {"clear coat", std::nullopt},  // the search is case-sensitive
        {" Clear", " Clear"},          // a blank at the start counts as none
        {"", std::nullopt},
    };
    for (const Clear& c : clears)
        EXPECT_EQ(IPQCClearColorSearch(c.name), c.search) << c.name;

    const std::vector<std::string> prime = {"08 (GP - Grey Prime)", "11 (BP - Blue Prime)"};
    EXPECT_EQ(IPQCFindItemContaining(prime, "Blue Prime"), 1);
    EXPECT_EQ(IPQCFindItemContaining(prime, "Red Prime"), -1);
}
