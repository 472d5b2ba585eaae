// The ".ca2" file as the program writes it, decoded by an independent Python reader written
// from the byte layout (tests/ca2_reader.py), field by field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/VekCa2.h"
#include "tests/support/TempFolder.h"

namespace {

// Writes two digits per byte, high half first, in memory order. Reading through uint8_t matters
// for letters above 0x7F: a negative char would give a negative index into the digits, whereas
// 0xE9 becomes "e9".
std::string Hex(const void* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Stops at the terminator, so padding is not shown and an empty text gives an empty string. Hex
// keeps blanks and Windows-1252 letters from disturbing the line format of the dump.
std::string HexText(const char* text) {
    return Hex(text, std::strlen(text));
}

// Shows a number by its bytes in memory, so floats are compared bit for bit and no decimal
// rounding can hide a difference. On a little-endian machine 1.02f gives "5c8f823f".
template <class T>
std::string HexBits(T value) {
    return Hex(&value, sizeof value);
}

// The dump the reader should print for a file built with setters (reserved fields all 0).
std::string ExpectedDump(VekCa2& file) {
    // The revision is the constant 1.02 and not the file's version, since that is what must be
    // written whatever the object held. The other values come from the getters, so the file must
    // not change between writing and this call.
    std::string out = "file revision=" + HexBits(1.02f) +
                      " records=" + std::to_string(file.GetRecordCount()) + " reserved=0,0," +
                      std::string(32, '0') + "\n";
    for (int32_t i = 0; i < file.GetRecordCount(); ++i) {
        auto rec = file.GetRecord(i);
        const std::string ri = std::to_string(i);
        out += "record " + ri + " id=" + HexText(rec->GetRecordId()) +
               " group=" + HexText(rec->GetGroup()) +
               " type=" + std::to_string(rec->GetRecordType()) +
               " serial=" + HexText(rec->GetSerialNumber()) +
               " layers=" + std::to_string(rec->GetLayerCount()) +
               " guidewaves=" + std::to_string(rec->GetGuideWaveCount()) +
               " reserved=0,0 expiration=" + HexText(rec->GetExpirationDate()) + "\n";
        // Within a record the layer lines come before the guide wave lines, the order the blocks
        // have in the file. The dump is compared as one string, so a line out of place fails the
        // test.
        for (int16_t j = 0; j < rec->GetLayerCount(); ++j) {
            auto l = rec->GetLayer(j);
            out += "layer " + ri + "." + std::to_string(j) + " name=" + HexText(l->GetName()) +
                   " code=" + HexText(l->GetCode()) + " vendor=" + HexText(l->GetVendor()) +
                   " short=" + HexText(l->GetShortText()) +
                   " velocity=" + HexBits(l->GetVelocity()) + " reserved=0,0,0,0," +
                   std::string(32, '0') + "," + std::string(32, '0') + "\n";
        }
        for (int16_t g = 0; g < rec->GetGuideWaveCount(); ++g) {
            auto gw = rec->GetGuideWave(g);
            const std::string gi = ri + "." + std::to_string(g);
            out += "guidewave " + gi + " nsdiv=" + std::to_string(gw->GetNsPerDivision()) +
                   " markers=" + std::to_string(gw->GetMarkerCount()) + "\n";
            for (int16_t m = 0; m < gw->GetMarkerCount(); ++m)
                out += "marker " + gi + "." + std::to_string(m) +
                       " position=" + std::to_string(gw->GetMarkerPosition(m)) +
                       " start=" + std::to_string(gw->GetMarkerWindowStart(m)) +
                       " end=" + std::to_string(gw->GetMarkerWindowEnd(m)) + "\n";
            auto wave = gw->GetWave();
            out += "wave " + gi + " interval=" + HexBits(wave->interval) +
                   " count=" + std::to_string(wave->count) + " samples=";
            // The comma goes before a sample except the first, so a wave without samples ends in
            // "samples=" with nothing behind it.
            for (int32_t s = 0; s < wave->count; ++s)
                out += (s ? "," : "") + std::to_string(wave->samples[s]);
            out += "\n";
        }
    }
    return out;
}

// Returns what the reader printed and sets status to the result of pclose, which is 0 only when
// the command ended normally with exit code 0, or to -1 when no pipe could be opened.
std::string RunReader(const std::string& path, int* status) {
    // Error output is merged into the pipe so that a Python traceback appears in the failure
    // message. The path is put between single quotes: blanks in it are fine, but it must not
    // contain a single quote itself.
    const std::string cmd =
        "/usr/bin/python3 '" TROV_SOURCE_DIR "/tests/ca2_reader.py' '" + path + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return {};
    }
    std::string out;
    char buf[4096];
    size_t n;
    // Reads until the end of the output before pclose is called. A dump with hundreds of samples
    // may come in several pieces, and closing early could end the reader while it is still
    // printing.
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    *status = pclose(pipe);
    return out;
}

TEST(Ca2IndependentReader, DecodesEveryFieldTheProgramWrote) {
    VekCa2 file;
    file.SetVersion(1.01f);  // written as 1.02 whatever it held
    file.SetRecordCount(3);
    auto r0 = file.GetRecord(0);
    r0->SetRecordId("Roof-1");
    r0->SetGroup("Sedan");
    r0->SetRecordType(2);
    r0->SetSerialNumber("S\xE9rie 9");
    r0->SetExpirationDate("06/30/2028");
    r0->SetLayerCount(3);
    // The third name has 19 characters and is cut to the 15 of "Clearcoat-long-". The expected
    // dump asks the getter, so it contains the cut form too.
    const char* names[] = {"E-coat", "Base \xC4", "Clearcoat-long-name"};
    for (int16_t j = 0; j < 3; ++j) {
        auto l = r0->GetLayer(j);
        l->SetName(names[j]);
        l->SetCode(("K" + std::to_string(j * 11)).c_str());
        l->SetVendor("PaintCo");
        l->SetShortText("AB");
        // Gives 2100.25, 2200.75 and 2301.25, which a float holds exactly.
        l->SetVelocity(2100.25f + static_cast<float>(j) * 100.5f);
    }
    r0->SetGuideWaveCount(2);
    for (int16_t g = 0; g < 2; ++g) {
        auto gw = r0->GetGuideWave(g);
        gw->SetNsPerDivision(static_cast<uint16_t>(20 + g * 5));
        gw->SetMarkerCount(2);
        gw->SetMarkerPosition(0, static_cast<int16_t>(100 + g));
        gw->SetMarkerPosition(1, -7);
        gw->SetMarkerWindowStart(1, 180);
        gw->SetMarkerWindowEnd(1, 220);
        // The second guide wave gets a wave of 0 samples, so the reader must also cope with a
        // block that ends at its sample count.
        RefPtr<Data<short>> wave(new Data<short>(g == 0 ? 300 : 0));
        wave->interval = 0.5e-9;
        // The remainder lies between 0 and 4000, so the samples stay within -2000 and 2000. They
        // start at -2000 and jump back at s = 42, where 4074 - 4001 = 73 gives -1927.
        for (int32_t s = 0; s < wave->count; ++s)
            wave->samples[s] = static_cast<short>((s * 97) % 4001 - 2000);
        gw->SetWave(wave);
    }
    // Record 1 stays as created, without layers. Record 2 follows it with one default layer, so a
    // reader that misjudged the size of the empty record would go astray here.
    file.GetRecord(2)->SetLayerCount(1);

    const trovtest::TempFolder folder("trov-ca2");
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder / "cal.ca2";
    {
        // Binary mode keeps the bytes free of line-end translation. The surrounding block closes
        // the stream before the reader opens the file.
        std::ofstream os(path, std::ios::binary);
        file.Write(os);
        // Without the flush, a failure to write the buffered bytes would come after the check of
        // the stream state and go unnoticed.
        os.flush();
        ASSERT_TRUE(os.good());
    }
    int status = 0;
    const std::string dump = RunReader(path, &status);
    ASSERT_EQ(status, 0) << dump;
    EXPECT_EQ(dump, ExpectedDump(file));
}

}  // namespace
