#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/AsciiVar1.h"
#include "core/VekStream.h"

namespace {

std::string WriteBlock(AsciiVar1Table& t, int* result = nullptr) {
    VekOMemStream os;
    const int r = t.Write(os);
    if (result)
        *result = r;
    return std::string(reinterpret_cast<const char*>(os.GetData()),
                       static_cast<size_t>(os.GetLength()));
}

TEST(AsciiVarTable, TwentyFourByteBlock) {
    AsciiVar1Table t(4, 20);
    t.FindOrAdd("a");
    t.FindOrAdd("b");
    EXPECT_EQ(t.SetInt("a", 1), 1);
    EXPECT_EQ(t.SetInt("b", 2), 1);
    int r = 0;
    const std::string block = WriteBlock(t, &r);
    EXPECT_EQ(r, 24);
    const std::string expected =
        std::string("\x02\x00\x00\x00", 4) + "a=1\nb=2\n" + std::string(12, '\0');
    EXPECT_EQ(block, expected);

    AsciiVar1Table back(4, 20);
    VekIMemStream is(block.data(), static_cast<int32_t>(block.size()));
    EXPECT_EQ(back.Read(is), 4 + 8);
    EXPECT_TRUE(is.AtEnd());
    int32_t v = 0;
    EXPECT_EQ(back.GetInt("b", &v), 1);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(back.GetCount(), 0);  // reading does not change the count
}

TEST(AsciiVarTable, OverBudgetIsReported) {
    AsciiVar1Table t(4, 20);
    t.FindOrAdd("name")->SetString("12345678");  // 4 + 8 + 2 = 14
    t.FindOrAdd("x")->SetString("123");          // 1 + 3 + 2 = 6: total 20, not below 20
    EXPECT_FALSE(t.AllFit());
    int r = -5;
    const std::string block = WriteBlock(t, &r);
    EXPECT_EQ(r, 0);  // the writer says a variable was left out
    EXPECT_EQ(block.size(), 24u);
    EXPECT_EQ(block.substr(0, 4), std::string("\x01\x00\x00\x00", 4));

    // A setter that would push the table over its budget keeps the old value.
    AsciiVar1Table u(4, 20);
    u.FindOrAdd("a")->SetString("1");
    EXPECT_EQ(u.SetString("a", "this value is too long"), AsciiVarTableX::kOverBudget);
    char buf[32];
    u.GetString("a", buf, sizeof buf);
    EXPECT_STREQ(buf, "1");
}

TEST(AsciiVarTable, ByNameOperations) {
    AsciiVar1Table t(2, 200);
    int32_t n = 77;
    EXPECT_EQ(t.GetInt("missing", &n), -1);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(t.SetInt("missing", 5), -1);
    EXPECT_FALSE(t.Find("missing"));

    t.FindOrAdd("num")->SetString("12abc");
    EXPECT_EQ(t.GetInt("num", &n), 1);
    EXPECT_EQ(n, 12);
    t.FindOrAdd("word")->SetString("abc");
    EXPECT_EQ(t.GetInt("word", &n), 0);
    EXPECT_FALSE(t.FindOrAdd("third"));  // full
    EXPECT_TRUE(t.Remove("num"));
    auto third = t.FindOrAdd("third");
    ASSERT_TRUE(third);
    EXPECT_EQ(t.GetSlot(0).Get(), third.Get());  // the freed slot is reused
    EXPECT_EQ(t.GetCount(), 2);
}

TEST(AsciiVar, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    const bool haveGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    AsciiVar1 v("f");
    v.SetFloat(1.5f);
    char buf[16];
    v.GetString(buf, sizeof buf);
    EXPECT_STREQ(buf, "1.5");
    v.SetString("2.25");
    float f = 0;
    EXPECT_EQ(v.GetFloat(&f), 1);
    EXPECT_EQ(f, 2.25f);
    v.SetFormatted("%.2f", 3.5);
    v.GetString(buf, sizeof buf);
    EXPECT_STREQ(buf, "3.50");
    v.SetString("");
    EXPECT_EQ(v.GetFloat(&f), -1);
    std::setlocale(LC_NUMERIC, saved.c_str());
    (void)haveGerman;
}

TEST(AsciiVar, LineForms) {
    struct Case {
        const char* input;
        int taken;
        const char* name;
        const char* value;
        const char* written;
    };
    const Case cases[] = {
        {"key=value\n", 10, "key", "value", "key=value\n"},
        {"word\n", 5, "word", "", "word\n"},
        {"=v\n", 3, "", "v", "=v\n"},
        {"a=b=c\n", 6, "a", "b=c", "a=b=c\n"},
        {"tail", 4, "tail", "", "tail\n"},
    };
    for (const auto& c : cases) {
        AsciiVar1 v;
        VekIMemStream is(c.input, static_cast<int32_t>(std::strlen(c.input)));
        EXPECT_EQ(v.Read(is), c.taken) << c.input;
        EXPECT_EQ(v.Name(), c.name) << c.input;
        EXPECT_EQ(v.Value(), c.value) << c.input;
        VekOMemStream os;
        v.Write(os);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(os.GetData()), os.GetLength()),
                  c.written);
    }

    // 256 characters without a line end: the read fails and leaves the variable as it was.
    const std::string longLine(300, 'x');
    AsciiVar1 v("keep");
    VekIMemStream is(longLine.data(), static_cast<int32_t>(longLine.size()));
    EXPECT_EQ(v.Read(is), 0);
    EXPECT_EQ(v.Name(), "keep");

    // Names and values are cut to 127 characters.
    AsciiVar1 cut(std::string(200, 'n').c_str());
    EXPECT_EQ(cut.GetNameLength(), 127);
}

TEST(AsciiVar, LinesWithZeroBytesLongPartsAndNoEnd) {
    struct Case {
        std::string input;
        int taken;
        std::string name;
        std::string value;
    };
    const std::string x255(255, 'x');
    const Case cases[] = {
        // A zero byte ends the name or the value; the line still reads to its end.
        {std::string("na\0me=va\0lue\n", 13), 13, "na", "va"},
        {std::string("a\0=b=c\nrest", 11), 7, "a", "b=c"},
        // Name and value are each cut to 127 characters.
        {std::string(200, 'n') + "=" + std::string(150, 'v') + "\n", 0, "old", "old"},
        {std::string(130, 'n') + "=" + std::string(100, 'v') + "\n", 232, std::string(127, 'n'),
         std::string(100, 'v')},
        {std::string(20, 'n') + "=" + std::string(130, 'v'), 151, std::string(20, 'n'),
         std::string(127, 'v')},
        // 255 characters and the line end is the longest line; without "=" the value stays.
        {x255 + "\nmore", 256, std::string(127, 'x'), "old"},
        {"only\n", 5, "only", "old"},
    };
    for (const auto& c : cases) {
        AsciiVar1 v("old");
        v.SetString("old");
        VekIMemStream is(c.input.data(), static_cast<int32_t>(c.input.size()));
        EXPECT_EQ(v.Read(is), c.taken) << c.input;
        EXPECT_EQ(v.Name(), c.name) << c.input;
        EXPECT_EQ(v.Value(), c.value) << c.input;
    }
}

TEST(AsciiVarTable, ALineWithoutItsEndInTheBlockReadsOnBehindIt) {
    // One variable whose line fills the 20-byte block and ends only in the bytes after it: the
    // line is read to its end there, and the next read starts just after it.
    std::string bytes = std::string("\x01\x00\x00\x00", 4) + "key=" + std::string(16, 'v');
    bytes += "tail\nNEXT";
    AsciiVar1Table t(4, 20);
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(t.Read(is), 4 + 25);
    auto var = t.Find("key");
    ASSERT_TRUE(var);
    char value[64] = {};
    var->GetString(value, sizeof value);
    EXPECT_EQ(std::string(value), std::string(16, 'v') + "tail");
    char rest[5] = {};
    EXPECT_EQ(is.Read(rest, 4), 4);
    EXPECT_STREQ(rest, "NEXT");
}

TEST(AsciiVarTable, CountAboveCapacityStillConsumesTheBlock) {
    std::string block = std::string("\x03\x00\x00\x00", 4) + "a=1\nb=2\nc=3\n";
    block.resize(4 + 20, '\0');
    block += "NEXT";
    AsciiVar1Table t(2, 20);
    VekIMemStream is(block.data(), static_cast<int32_t>(block.size()));
    t.Read(is);
    EXPECT_TRUE(t.Find("a"));
    EXPECT_TRUE(t.Find("b"));
    EXPECT_FALSE(t.Find("c"));
    char rest[5] = {};
    EXPECT_EQ(is.Read(rest, 4), 4);
    EXPECT_STREQ(rest, "NEXT");
}

// Setting many names at once leaves the table as setting them one by one does: a name already
// held keeps its slot, new names fill the empty slots in order, a later text of a name wins, and
// the first name that finds no slot ends it.
TEST(AsciiVarTable, SetEachIsSettingOneByOne) {
    const auto table = [] {
        RefPtr<AsciiVar1Table> t(new AsciiVar1Table(6, 24));
        t->SetFormatted("held", "%d", 1);
        t->FindOrAdd("gone");
        t->FindOrAdd("kept");
        t->Remove("gone");
        return t;
    };
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"a", "1"}, {"kept", "2"}, {"a", "3"}, {"b", "a text longer than the budget"}},
        {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"held", "6"}},
        {},
        // A name is its characters up to a NUL: the second text replaces the first.
        {{"EchoSHAPEWeight", "1"}, {std::string("EchoSHAPEWeight\0x", 17), "0"}},
        {{std::string("new\0", 4), "1"}, {"new", "2"}},
    };
    for (const auto& texts : cases) {
        SCOPED_TRACE(texts.size());
        RefPtr<AsciiVar1Table> each = table();
        RefPtr<AsciiVar1Table> one = table();
        size_t set = 0;
        for (const auto& [name, text] : texts) {
            RefPtr<AsciiVarX> var = one->FindOrAdd(name.c_str());
            if (!var)
                break;
            var->SetString(text.c_str());
            ++set;
        }
        EXPECT_EQ(each->SetEach(texts), set);
        EXPECT_EQ(each->GetCount(), one->GetCount());
        for (int32_t i = 0; i < each->GetCapacity(); ++i) {
            const AsciiVar1* a = each->SlotVariable(i);
            const AsciiVar1* b = one->SlotVariable(i);
            ASSERT_EQ(a == nullptr, b == nullptr) << i;
            if (a) {
                EXPECT_EQ(a->Name(), b->Name()) << i;
                EXPECT_EQ(a->Value(), b->Value()) << i;
            }
        }
    }
}

// The look-up without regard to the case of A to Z finds what the slots hold now: the first slot
// of a name, a name added or read since the last look-up, none for a name removed or read over.
TEST(AsciiVarTable, FindAnyCaseFollowsTheSlots) {
    AsciiVar1Table t(6, 120);
    t.FindOrAdd("Weight")->SetString("1");
    t.FindOrAdd("WEIGHT")->SetString("2");
    const auto found = [&t](const char* name) {
        const AsciiVar1* var = t.FindAnyCase(name);
        return var ? var->Name() + "=" + var->Value() : std::string("-");
    };
    EXPECT_EQ(found("weight"), "Weight=1");
    EXPECT_EQ(found("weigh"), "-");
    EXPECT_EQ(found("weight\xC4"), "-");
    t.Remove("Weight");
    EXPECT_EQ(found("weight"), "WEIGHT=2");
    t.FindOrAdd("Other");
    EXPECT_EQ(found("OTHER"), "Other=");
    // A value set after the look-up is the one found.
    t.SetString("Other", "3");
    EXPECT_EQ(found("other"), "Other=3");
    t.SetEach({{"third", "4"}});
    EXPECT_EQ(found("Third"), "third=4");

    // Read into the first slot, which held "Other".
    const std::string block = std::string("\x01\x00\x00\x00", 4) + "read=5\n";
    VekIMemStream is(block.data(), static_cast<int32_t>(block.size()));
    t.Read(is);
    EXPECT_EQ(found("READ"), "read=5");
    EXPECT_EQ(found("other"), "-");
    EXPECT_EQ(found("weight"), "WEIGHT=2");
}

}  // namespace
