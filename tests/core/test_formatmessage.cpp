/*
 * Checks message formatting with numbered inserts, and the choice of a phrase by its count. Most
 * patterns run against one fixed argument list, so a row's expected text depends only on its
 * pattern.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

#include "core/VekFormatMessage.h"
#include "core/VekStringTable.h"

namespace {

TEST(FormatMessage, InsertsAndEscapes) {
    const std::string name = "Job 1.wv3";
    const struct {
        std::string pattern;
        std::string expected;
    } cases[] = {
        {"Warning: %1!s!", "Warning: Job 1.wv3"},
        {"%1 and %1!s!", "Job 1.wv3 and Job 1.wv3"},
        {"%2!d! records in %1!s!", "12 records in Job 1.wv3"},
        {"[%2!5d!] [%2!-5d!] [%2!05d!]", "[   12] [12   ] [00012]"},
        {"%3!x! %3!X! %3!04x! %3!lu!", "ff FF 00ff 255"},
        {"%4!d! %4!u! %4!x!", "-1 4294967295 ffffffff"},
        {"%5!.2f! %5!g! %5!s!", "2.50 2.5 2.5"},
        {"%2!s! %1!d!", "12 Job 1.wv3"},  // a conversion that does not fit prints the value
        {"%6!c!%7!I64d!", "A123456789012"},
        {"100%% done%.%!", "100% done.!"},
        {"a%nb%tc%rd% e", "a\nb\tc\rd e"},
        {"kept%0dropped", "kept"},
        {"%9 %9!d! %1!q!", "%9 %9!d! %1!q!"},  // missing argument, unknown conversion
        {"%1!s", "%1!s"},                      // unclosed conversion stays as written
        {"end%", "end%"},
        {"%z", "%z"},
    };
    // Inserts count from 1: %1 is the name, %2 is 12 and %7 the 64-bit number, so %9 has no
    // argument. The -1 stays 32 bits wide, hence 4294967295 under %4!u!.
    for (const auto& c : cases)
        EXPECT_EQ(VekFormatMessage(c.pattern, name, 12, 255u, -1, 2.5, 'A', int64_t{123456789012}),
                  c.expected)
            << c.pattern;
}

TEST(FormatMessage, TwoDigitInsertsAndNoArguments) {
    // Both digits belong to the number; reading %1 and then a 0 would print "10!d!-1".
    EXPECT_EQ(VekFormatMessage("%10!d!-%1", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), "10-1");
    EXPECT_EQ(VekFormatMessage("plain %1"), "plain %1");
    // The cast gives the null a string type.
    EXPECT_EQ(VekFormatMessage("%1", static_cast<const char*>(nullptr)), "(null)");
}

TEST(FormatMessage, CountedPhrasesAgreeWithTheirCount) {
    struct Case {
        const char* forms;
        int64_t count;
        const char* expected;
    } const cases[] = {
        {"%1!d! record|%1!d! records", 1, "1 record"},
        {"%1!d! record|%1!d! records", 2, "2 records"},
        {"%1!d! record|%1!d! records", 0, "0 records"},
        {"no record|one record|%1!d! records", 0, "no record"},
        {"no record|one record|%1!d! records", 1, "one record"},
        {"no record|one record|%1!d! records", 11, "11 records"},
        {"%1!d! item(s)", 1, "1 item(s)"},
    };
    // Two forms mean one and any other count, so 0 takes the plural; three forms mean none, one
    // and other.
    for (const Case& c : cases)
        EXPECT_EQ(VekCountPhrase(c.forms, c.count), c.expected) << c.forms << " " << c.count;
}

TEST(FormatMessage, NumbersUseThePointWhateverTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale() call may overwrite the returned text.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    // EXPECT, not ASSERT: a failure must still reach the line that restores the process-wide
    // locale.
    EXPECT_EQ(VekFormatMessage("%1!.1f!", 1.5), "1.5");
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
