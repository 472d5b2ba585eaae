// Location and temperature of robot-gauge records: the packed digits, the packed and the
// spelled-out location, and how a record's variables choose between them.
#include <gtest/gtest.h>

#include <string>

#include "core/AsciiVar1.h"
#include "jobs/CLocation.h"

namespace {

TEST(Base64, DigitsAndLimits) {
    EXPECT_EQ(CBase64::Decode(""), 0u);
    EXPECT_EQ(CBase64::Decode(nullptr), 0u);
    EXPECT_EQ(CBase64::Decode("."), 0u);
    EXPECT_EQ(CBase64::Decode("/"), 1u);
    EXPECT_EQ(CBase64::Decode("0"), 2u);
    EXPECT_EQ(CBase64::Decode("9"), 11u);
    EXPECT_EQ(CBase64::Decode("A"), 12u);
    EXPECT_EQ(CBase64::Decode("Z"), 37u);
    EXPECT_EQ(CBase64::Decode("a"), 38u);
    EXPECT_EQ(CBase64::Decode("z"), 63u);
    EXPECT_EQ(CBase64::Decode("1f"), 235u);
    EXPECT_EQ(CBase64::Decode("-"), 0u);  // outside the alphabet
    EXPECT_EQ(CBase64::Decode("/-"), 64u);
    // At most five characters are read.
    EXPECT_EQ(CBase64::Decode("//////"), CBase64::Decode("/////"));
    EXPECT_EQ(CBase64::Decode("zzzzz"), 64u * 64 * 64 * 64 * 64 - 1);
}

struct PackedCase {
    const char* text;
    int robot, sensor, placement, location;
};

TEST(Location, PackedForm) {
    const PackedCase cases[] = {
        {"0/...", 1, 3, 64, 0}, {"-/...", 1, 1, 64, 0},       // an unknown character counts as 0
        {"z....", 8, 8, 0, 0},                                // 63: robot 63/8+1, sensor 63%8+1
        {"./..0", 1, 1, 64, 2}, {".zzzz", 1, 1, 4095, 4095},  // low 12 bits
        {"  0/", 1, 3, 1, 0},  // leading blanks skipped; the missing group is empty
        {"", 1, 1, 0, 0},       {"0 / .", 1, 3, 1, 0},  // blanks end a group
    };
    for (const auto& c : cases) {
        CLocation loc(c.text);
        EXPECT_EQ(loc.m_nRobot, c.robot) << c.text;
        EXPECT_EQ(loc.m_nSensor, c.sensor) << c.text;
        EXPECT_EQ(loc.m_nPlacement, c.placement) << c.text;
        EXPECT_EQ(loc.m_nLocation, c.location) << c.text;
    }
}

TEST(Location, PanelNames) {
    const PackedCase cases[] = {
        {"LDL R3 X2", 3, 2, 0, 1},
        {"LDL R3 X2 P9", 3, 2, 0, 1},
        {"L12 R2 X1 P7", 2, 1, 7, 12},
        {"L12 R2 X1 P7 DLE", 2, 1, 0, 12},
        {"L5 R8 X9 P1", 0, 1, 1, 5},  // low 3 bits of robot and sensor
        {"L5000 R1 X1 P5000", 1, 1, 5000 & 0xFFF, 5000 & 0xFFF},
        {"L7 R2 Q4 P3", 2, 0, 0, 7},  // the scan stops at the first mismatch
        {"Door left", 0, 0, 0, 0},
        {"ldl R3 X2", 0, 0, 0, 0},  // exact case
        {"LD", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CLocation loc = CLocation::ParseName(c.text);
        EXPECT_EQ(loc.m_nRobot, c.robot) << c.text;
        EXPECT_EQ(loc.m_nSensor, c.sensor) << c.text;
        EXPECT_EQ(loc.m_nPlacement, c.placement) << c.text;
        EXPECT_EQ(loc.m_nLocation, c.location) << c.text;
    }
    CLocation zero;
    EXPECT_EQ(zero.m_nRobot + zero.m_nSensor + zero.m_nPlacement + zero.m_nLocation, 0);
}

TEST(Location, RecordVariablesChooseTheForm) {
    const std::string panel = "L12 R2 X1 P7";
    EXPECT_EQ(RecordLocation(nullptr, panel).m_nLocation, 12);

    AsciiVar1Table vars(8, 200);
    EXPECT_EQ(RecordLocation(&vars, panel).m_nLocation, 12);  // no "L"
    vars.FindOrAdd("L");
    vars.SetString("L", "0/...");
    CLocation packed = RecordLocation(&vars, panel);
    EXPECT_EQ(packed.m_nSensor, 3);
    EXPECT_EQ(packed.m_nPlacement, 64);
    // Eight characters do not fit the 8-character buffer: the panel name is used.
    vars.SetString("L", "0/......");
    EXPECT_EQ(RecordLocation(&vars, panel).m_nLocation, 12);
}

TEST(Location, TemperatureText) {
    EXPECT_EQ(RecordTemperatureText(nullptr), "n/a");
    AsciiVar1Table vars(8, 200);
    EXPECT_EQ(RecordTemperatureText(&vars), "n/a");
    vars.FindOrAdd("T");
    vars.SetString("T", "1f");
    EXPECT_EQ(RecordTemperatureText(&vars),
              "23.5 \xC2\xB0"
              "C");
    vars.SetString("T", "1");
    EXPECT_EQ(RecordTemperatureText(&vars), "n/a");
    vars.SetString("T", "1ff");
    EXPECT_EQ(RecordTemperatureText(&vars), "n/a");
}

}  // namespace
