#pragma once
// Text helpers of the calibration-record editor: the numbers it shows (always with "."), the
// trimming of field texts and of typed or pasted text. Texts of any length are handled.

#include <string>
#include <string_view>

namespace caxtext {

// The value as "% *.*f" prints it with width 5: a blank before non-negative values, at least
// five characters ( 1.02, 5000 -> " 5000").
std::string FormatFixed(double value, int precision);

// The text without leading and trailing white space.
std::string TrimBlanks(std::string_view text);

// The text without its trailing carriage returns, and then without its trailing tabs; a typed
// or pasted line end never reaches a record field.
std::string StripTrailingCrTab(std::string_view text);

// The leading number of the text as the C library's atof reads it (0 when there is none).
double ReadNumber(std::string_view text);

}  // namespace caxtext
