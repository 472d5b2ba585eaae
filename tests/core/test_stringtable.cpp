/*
 * Checks text tables from parsing up to the global table behind VekLoadString and VekFormatString.
 * The first two tests feed their own text and folders, while the last two work on the texts the
 * program ships with. Faulty input does not stop a load; it is collected in Problems, which a
 * later load into the same table does not clear, so expected counts depend on the loads before
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/VekStringTable.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(StringTable, ReadsLinesAndEscapes) {
    VekStringTable table;
    table.LoadText(
        "# comment\n"
        "\n"
        "1\tOK\r\n"
        "9293\tFatal Error:\\n\\n%1!s!\\tTab \\\\ back \\q\n"
        "12\t\n"
        "bad line\n"
        "13 no tab\n"
        "x14\ttext\n"
        "4294967296\ttoo big\n",
        "test.strings");
    EXPECT_EQ(table.Get(1), "OK");
    // An unknown escape such as \q keeps its backslash, and the insert mark %1!s! passes through
    // for the formatter.
    EXPECT_EQ(table.Get(9293), "Fatal Error:\n\n%1!s!\tTab \\ back \\q");
    // Get gives "" both for an empty text and for a missing id, so only Has tells 12 from 2.
    EXPECT_TRUE(table.Has(12));
    EXPECT_EQ(table.Get(12), "");
    EXPECT_FALSE(table.Has(2));
    EXPECT_EQ(table.Get(2), "");
    const auto problems = table.Problems();
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0], "test.strings:6: not \"ID<TAB>text\"");
}

TEST(StringTable, LanguageOverEnglishAndDuplicates) {
    const trovtest::TempFolder folder("trov-strings");
    ASSERT_TRUE(folder.IsValid());
    const std::filesystem::path dir = folder.Path();
    std::filesystem::create_directories(dir / "en");
    std::filesystem::create_directories(dir / "de");
    std::ofstream(dir / "en" / "a.strings") << "1\tOK\n2\tCancel\n";
    std::ofstream(dir / "en" / "b.strings") << "6\tYes\n1\tAgain\n";
    std::ofstream(dir / "en" / "notes.txt") << "7\tignored\n";
    std::ofstream(dir / "de" / "a.strings") << "2\tAbbrechen\n";

    VekStringTable table;
    // Id 1 stands in both files, so "OK" needs a.strings to be read before b.strings, whatever
    // order the directory lists them in.
    EXPECT_TRUE(table.LoadFolder(dir / "en"));
    EXPECT_EQ(table.Get(1), "OK");  // the first file of the language keeps the id
    EXPECT_FALSE(table.Has(7));
    ASSERT_EQ(table.Problems().size(), 1u);
    EXPECT_NE(table.Problems()[0].find("id 1 also in"), std::string::npos);

    EXPECT_TRUE(table.LoadFolder(dir / "de"));  // another language is laid over English
    EXPECT_EQ(table.Get(2), "Abbrechen");
    EXPECT_EQ(table.Get(6), "Yes");
    EXPECT_EQ(table.Problems().size(), 1u);
    EXPECT_FALSE(table.LoadFolder(dir / "fr"));
}

TEST(StringTable, ShippedTablesAreWellFormed) {
    const auto res = VekStringTable::ResourceDir();
    ASSERT_FALSE(res.empty());
    for (const auto& entry : std::filesystem::directory_iterator(res / "strings")) {
        VekStringTable table;
        ASSERT_TRUE(table.LoadLanguage(entry.path().filename().string()));
        EXPECT_EQ(table.Language(), entry.path().filename().string());
        for (const auto& problem : table.Problems())
            ADD_FAILURE() << problem;
    }
}

TEST(StringTable, GlobalTableHoldsTheProgramsTexts) {
    EXPECT_EQ(VekLoadString(6), "Yes");
    EXPECT_EQ(VekFormatString(9292, "disk full"), "Warning: disk full");
    EXPECT_EQ(VekFormatString(9291, "Low memory"),
              "Low memory\n\nOK to continue, Cancel to abort.");
    VekStringTable table;
    EXPECT_FALSE(table.LoadLanguage("xx"));  // unknown language keeps the English texts
    EXPECT_EQ(table.Language(), "en");
    EXPECT_EQ(table.Get(2), "Cancel");
}

}  // namespace
