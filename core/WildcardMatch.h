#pragma once
// Matches names against patterns of "*" (any run of characters, also none) and "?" (any one
// character); every other character matches itself, case-sensitively.

#include <string_view>

bool WildcardMatch(std::string_view pattern, std::string_view text);
