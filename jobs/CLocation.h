#pragma once
// Where on the car body a robot-gauge record was taken (robot, sensor, placement, location
// number) and the record's temperature. The gauge packs the location into the record variable
// "L" and the temperature into "T" as base-64 digits; records without "L" spell the location out
// in their panel name.
#include <cstdint>
#include <string>

class AsciiVarTableX;

// Packed base-64 digits in the crypt(3) character order: "." = 0, "/" = 1, "0".."9" = 2..11,
// "A".."Z" = 12..37, "a".."z" = 38..63; any other character counts as 0.
class CBase64 {
public:
    virtual ~CBase64() = default;
    // Reads at most 5 characters (most significant first); an empty text gives 0.
    static uint32_t Decode(const char* text);
    static int Digit(char c);
};

class CLocation {
public:
    CLocation() = default;
    // The packed five-character form: robot/sensor (1 digit), placement (2), location (2).
    explicit CLocation(const char* packed);
    virtual ~CLocation() = default;

    // The spelled-out panel name: "LDL R<r> X<x>" or "L<l> R<r> X<x> P<p>[ ... DLE]".
    static CLocation ParseName(const std::string& panelName);

    int32_t m_nRobot = 0;
    int32_t m_nSensor = 0;
    int32_t m_nPlacement = 0;
    int32_t m_nLocation = 0;
};

// A record's location: from its variable "L" when the record has a variable table holding an
// "L" that fits 7 characters, otherwise from its panel name.
CLocation RecordLocation(const AsciiVarTableX* vars, const std::string& panelName);

// A record's temperature text: "%1.1f °C" of the packed "T" value in tenths of a degree when the
// variable holds exactly two characters, otherwise the text "n/a" of the string table.
std::string RecordTemperatureText(const AsciiVarTableX* vars);
