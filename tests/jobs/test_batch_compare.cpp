// The job document's comparison of its calipers with a reference job, as batch mode runs it.
#include <functional>
#include <limits>

#include "tests/jobs/JobDocFixture.h"

namespace {

// Records of `layers` layers, every layer's echo position set (the last one included).
RefPtr<VekWV3> MakeJob(int records, int layers, float revision = 3200000.0f) {
    RefPtr<VekWV3> job(new VekWV3);
    job->SetRecordCount(static_cast<int16_t>(records));
    for (int r = 0; r < records; ++r) {
        std::vector<LayerSpec> specs;
        // Each position tells its layer and record apart: layer 1 of record 1 gets 100 + 40 + 1 =
        // 141, the value the moved-caliper case expects in its message.
        for (int j = 0; j < layers; ++j)
            specs.push_back({2500.0f, -1.0f, 0.0f, static_cast<int16_t>(100 + 40 * j + r)});
        FillRecord(*job->GetRecord(r), revision, specs);
        // The last layer gets 400 + r instead of the loop's value, so record 2 holds 402 there.
        // This needs at least one layer, or the index would be -1.
        job->GetRecord(r)->GetLayer(layers - 1)->SetPeakIndex(static_cast<int16_t>(400 + r));
    }
    return job;
}

// Collects the batch log lines of each test, so that their text and order can be compared exactly.
class BatchCompare : public JobDocTest {
protected:
    void SetUp() override {
        JobDocTest::SetUp();
        CWVXDoc::SetBatchLogWriter([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        // The writer captures this fixture, so it is removed before the fixture is destroyed.
        CWVXDoc::SetBatchLogWriter(nullptr);
        JobDocTest::TearDown();
    }

    std::vector<std::string> m_log;
};

}  // namespace

// Each case starts from two equal jobs of 3 records with 4 layers, 12 calipers in all, and changes
// one or both before they are written and compared. One difference is therefore 1 / 12, or
// 8.333333 percent.
TEST_F(BatchCompare, CalipersAgainstTheReference) {
    struct Case {
        const char* name;
        std::function<void(VekWV3& job, VekWV3& reference)> change;
        // 1 when every caliper matches, 2 when some differ, -1 when the jobs do not fit together
        // and the comparison stops.
        int32_t result;
        // In these texts records count from 1 and layers from 0: GetRecord(1)->GetLayer(1) is
        // reported as record[  2], layer[1].
        std::vector<std::string> lines;  // after the opening line
    };
    const Case cases[] = {
        {"identical",
         [](VekWV3&, VekWV3&) {},
         1,
         {"Compared 12 calipers in 3 records, No Differences found."}},
        {"one moved caliper",
         [](VekWV3&, VekWV3& reference) { reference.GetRecord(1)->GetLayer(1)->SetPeakIndex(77); },
         2,
         {"Difference Detected at record[  2], layer[1] this caliper: 141, compare wv3 caliper:  "
          "77",
          "Compared 3 records, Found 1 of 12 caliper locations did not match (8.333333 percent)."}},
        {"the last layer counts too",
         [](VekWV3& job, VekWV3&) { job.GetRecord(2)->GetLayer(3)->SetPeakIndex(0); },
         2,
         {"Difference Detected at record[  3], layer[3] this caliper:   0, compare wv3 caliper: "
          "402",
          "Compared 3 records, Found 1 of 12 caliper locations did not match (8.333333 percent)."}},
        {"one revision family",
         [](VekWV3& job, VekWV3& reference) {
             // The family is the revision divided by 10000 without its fraction: 3200000 and
             // 3209999 both give 320, so the calipers are still compared.
             job.GetRecord(0)->SetRevision(3200000.0f);
             reference.GetRecord(0)->SetRevision(3209999.0f);
         },
         1,
         {"Compared 12 calipers in 3 records, No Differences found."}},
        {"another revision family",
         [](VekWV3& job, VekWV3& reference) {
             // 3210000 gives 321 against 320. The mismatch sits in the second record, so checking
             // only the first would miss it.
             job.GetRecord(1)->SetRevision(3200000.0f);
             reference.GetRecord(1)->SetRevision(3210000.0f);
         },
         -1,
         {"Did not do compare because this WV3 record src was 320 , but compare file has 321."}},
        // A hostile reference: a revision that no integer holds is a family of its own.
        {"a revision no integer holds",
         [](VekWV3&, VekWV3& reference) {
             // The expected -214748 is the smallest 32-bit integer, -2147483648, divided by 10000
             // with the fraction dropped. The case fixes that result for NaN, so it cannot pass as
             // family 320.
             reference.GetRecord(0)->SetRevision(std::numeric_limits<float>::quiet_NaN());
         },
         -1,
         {"Did not do compare because this WV3 record src was 320 , but compare file has "
          "-214748."}},
        {"an extra record in the reference",
         [](VekWV3&, VekWV3& reference) { reference.SetRecordCount(4); },
         -1,
         {"Did not do compare because this WV3 had 3 records, but compare file has 4."}},
        {"a layer fewer",
         [](VekWV3&, VekWV3& reference) { reference.GetRecord(2)->SetLayerCount(3); },
         -1,
         {"Stopped because this WV3 record[3] had 4 layers, but compare file had 3 layers."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both jobs are built anew, so a change made by one case does not reach the next.
        RefPtr<VekWV3> job = MakeJob(3, 4);
        RefPtr<VekWV3> reference = MakeJob(3, 4);
        c.change(*job, *reference);
        const QString jobPath = WriteJob(*job, QString("job-%1.wv3").arg(c.name));
        const QString referencePath = WriteJob(*reference, QString("ref-%1.wv3").arg(c.name));
        CWVXDoc* doc = Open(jobPath);
        ASSERT_NE(doc, nullptr);
        // Cleared after opening, so only lines from loading the reference and comparing are
        // checked.
        m_log.clear();
        EXPECT_TRUE(doc->LoadCompareFile(referencePath.toStdString()));
        EXPECT_EQ(doc->CompareAutogaugeResult(), c.result);
        std::vector<std::string> expected = {"Comparing Autogauge Result to file '" +
                                             referencePath.toStdString() + "'"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        // The whole log is compared, so an extra, lacking or reordered line fails the case too.
        EXPECT_EQ(m_log, expected);
        // The opening line is never the message; the last line is.
        EXPECT_EQ(doc->GetComparisonMessage(), c.lines.back());
        m_manager.CloseDocument(doc, false);
    }
}

// Having no reference has its own result, 0, apart from the -1 of a reference that does not fit or
// cannot be read.
TEST_F(BatchCompare, WithoutAReferenceNothingIsCompared) {
    CWVXDoc* doc = Open(WriteSimpleJob("job.wv3"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->CompareAutogaugeResult(), 0);
    const std::string text =
        "No compare file was specified with the 'AutogaugeCompareFile=' cmd line option.";
    // The log holds this line alone: the opening line that names a file is not written.
    EXPECT_EQ(m_log, std::vector<std::string>{text});
    EXPECT_EQ(doc->GetComparisonMessage(), text);
}

// A reference that cannot be read in full is reported, never compared as if it were empty: an
// empty job against an empty or unreadable reference would otherwise pass as "No Differences".
TEST_F(BatchCompare, ADamagedReferenceIsReported) {
    VekWV3 emptyJob;
    const QString jobPath = WriteJob(emptyJob, "empty.wv3");
    // The bytes of a valid job, from which the damaged references are cut; the full text is not
    // used as a case.
    const std::string whole = BytesOf(*MakeJob(2, 3));
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;  // no file is written for "missing"
    };
    const Case cases[] = {
        {"empty", "empty-ref.wv3", ""},
        {"cut inside the header", "short-ref.wv3", whole.substr(0, 40)},
        {"cut inside a record", "cut-ref.wv3", whole.substr(0, whole.size() / 2)},
        {"missing", "missing-ref.wv3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(c.file);
        if (std::string(c.name) != "missing") {
            // The file object lives only in this block, so its destructor closes and flushes the
            // file before the reference is loaded. The "empty" case still creates a file, of zero
            // length.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The length is passed explicitly because job bytes can contain zeros, which would end
            // a plain C string early.
            file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        }
        CWVXDoc* doc = Open(jobPath);
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(doc->LoadCompareFile(path.toStdString()));
        // The failed load must be remembered: the result is -1, not the 0 given when no reference
        // was named.
        EXPECT_EQ(doc->CompareAutogaugeResult(), -1);
        const std::string& message = doc->GetComparisonMessage();
        // rfind with position 0 can match only at the start, so this tests a prefix. The reason
        // after the colon differs by kind of damage and is left open; the whole message is printed
        // on failure.
        EXPECT_EQ(message.rfind("Did not do compare because compare file '" + path.toStdString() +
                                    "' could not be read: ",
                                0),
                  0u)
            << message;
        m_manager.CloseDocument(doc, false);
    }
}
