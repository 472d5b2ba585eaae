/*
 * Keeps named texts in slots and moves them to and from a block of fixed size. A variable handles
 * one text line; the table handles the count, the padding and the order of the lines, and lets
 * each slot parse its own line from the block. The numeric and text setters by name share one path
 * that puts the old value back when the block would overflow. Look-ups without regard to case use
 * an index built on demand, which must be dropped whenever the slots change.
 */
#include "core/AsciiVar1.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/VekCLocale.h"
#include "core/VekStream.h"

namespace {

// Null gives an empty text; otherwise the copy ends at the first NUL or after 127 characters.
std::string CutText(const char* text) {
    if (!text)
        return {};
    return std::string(text, strnlen(text, AsciiVar1::kMaxText));
}

// Returns the characters copied, not the full length: "abcdef" into a buffer of 4 stores "abc" and
// returns 3.
int CopyOut(const std::string& s, char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    const int n = std::min(static_cast<int>(s.size()), size - 1);
    std::memcpy(buf, s.data(), static_cast<size_t>(n));
    buf[n] = '\0';
    return n;
}

// Reduces strcmp's result to -1, 0 or 1, since only its sign is defined; null compares as an empty
// text.
int CompareBytes(const std::string& s, const char* text) {
    const int c = std::strcmp(s.c_str(), text ? text : "");
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

// The parameter is unsigned char because isspace is undefined for negative values other than EOF.
bool OnlySpace(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Reads stitched together from a block already in memory and the stream behind it, so a table
// block can be taken in one read while a line that runs past the block still reads on.
class BlockThenStream : public VekIStream {
public:
    // The stream is held by reference and must outlive this object.
    BlockThenStream(const uint8_t* data, int32_t length, VekIStream& rest)
        : m_mem(data, length), m_rest(rest) {}
    bool AtEnd() override { return m_mem.AtEnd() && m_rest.AtEnd(); }
    int32_t Read(void* buf, int32_t count) override {
        int32_t got = m_mem.Read(buf, count);
        if (got < count) {
            const int32_t more = m_rest.Read(static_cast<uint8_t*>(buf) + got, count - got);
            m_nFromRest += more;
            got += more;
        }
        return got;
    }
    int32_t ReadThrough(void* buf, int32_t count, uint8_t delim) override {
        auto* out = static_cast<uint8_t*>(buf);
        int32_t got = m_mem.ReadThrough(out, count, delim);
        // The stream is asked only when the memory part ended without the delimiter; otherwise the
        // next line would be joined to a finished one. Testing got for 0 first keeps out[got - 1]
        // inside the buffer.
        if (got < count && (got == 0 || out[got - 1] != delim)) {
            const int32_t more = m_rest.ReadThrough(out + got, count - got, delim);
            m_nFromRest += more;
            got += more;
        }
        return got;
    }
    int32_t FromRest() const { return m_nFromRest; }

private:
    VekIMemStream m_mem;
    VekIStream& m_rest;
    int32_t m_nFromRest = 0;
};

// Folds the 26 ASCII letters only, so matching does not depend on the locale.
char LowerAtoZ(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// The keys are views of the names inside the variables and the values are plain pointers. The
// index is therefore usable only while the table keeps those variables and their names unchanged.
class AsciiVar1Table::AnyCaseIndex {
public:
    explicit AnyCaseIndex(const AsciiVar1Table& table) {
        // The count is only a size hint here: reading a block fills slots without raising it, and
        // the map then grows by itself.
        m_first.reserve(static_cast<size_t>(table.GetCount()));
        // emplace keeps what a name has: the first slot of a name is the one a look-up finds.
        for (const auto& slot : table.m_slots)
            if (slot)
                m_first.emplace(slot->Name(), slot.Get());
    }
    const AsciiVar1* Find(std::string_view name) const {
        const auto at = m_first.find(name);
        return at == m_first.end() ? nullptr : at->second;
    }

private:
    // Must fold letters exactly as Same does, or two names that compare equal could land in
    // different buckets and be missed.
    struct Hash {
        size_t operator()(std::string_view name) const {
            // FNV-1a over the letters in lower case.
            size_t hash = static_cast<size_t>(14695981039346656037ull);
            for (const char c : name)
                hash = (hash ^ static_cast<unsigned char>(LowerAtoZ(c))) *
                       static_cast<size_t>(1099511628211ull);
            return hash;
        }
    };
    struct Same {
        bool operator()(std::string_view a, std::string_view b) const {
            // The sizes are compared first because this form of std::equal trusts b to be as long
            // as a.
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(),
                              [](char x, char y) { return LowerAtoZ(x) == LowerAtoZ(y); });
        }
    };
    std::unordered_map<std::string_view, const AsciiVar1*, Hash, Same> m_first;
};

AsciiVar1::AsciiVar1(const char* name) : m_name(CutText(name)) {}

// Name "A" with value "5" gives the line "A=5"; an empty value drops the "=" as well, and a
// variable with neither writes nothing.
int AsciiVar1::Write(VekOStream& os) {
    std::string line;
    line.reserve(m_name.size() + m_value.size() + 2);
    if (!m_name.empty())
        line += m_name;
    if (!m_value.empty()) {
        line += '=';
        line += m_value;
    }
    if (line.empty())
        return 0;
    line += '\n';
    return os.Write(line.data(), static_cast<int32_t>(line.size()));
}

int AsciiVar1::Read(VekIStream& is) {
    // The line with its end, taken in one read: nothing past the line end leaves the stream.
    char line[kMaxLine + 1];
    // Room for 256 characters lets a line of 255 still bring its line end along.
    const int taken = is.ReadThrough(line, kMaxLine + 1, '\n');
    if (taken <= 0)
        return 0;
    // The last line of a stream may lack its line end and is still accepted.
    const bool ended = line[taken - 1] == '\n';
    if (!ended && taken > kMaxLine)
        return 0;  // 256 characters without a line end
    const int length = ended ? taken - 1 : taken;
    // Name before the first "=", value after it; each ends at a zero byte and is cut to
    // kMaxText characters. A line without "=" keeps the old value.
    auto cut = [](const char* p, int n) {
        const int most = std::min(n, kMaxText);
        const void* zero = std::memchr(p, 0, static_cast<size_t>(most));
        return zero ? static_cast<int>(static_cast<const char*>(zero) - p) : most;
    };
    // The search stops before the line end. For "A=5" with its line end, taken is 4, length 3 and
    // eq 1, so the value starts at 2 and has 3 - 1 - 1 = 1 character.
    const void* eqAt = std::memchr(line, '=', static_cast<size_t>(length));
    const int eq = eqAt ? static_cast<int>(static_cast<const char*>(eqAt) - line) : length;
    m_name.assign(line, static_cast<size_t>(cut(line, eq)));
    if (eqAt)
        m_value.assign(line + eq + 1, static_cast<size_t>(cut(line + eq + 1, length - eq - 1)));
    // Counts the line end and any characters cut off, so the table can add up what its lines used.
    return taken;
}

int AsciiVar1::SetInt(int32_t value) {
    // The longest value, -2147483648, has 11 characters. to_chars writes no NUL, so the text is
    // taken up to r.ptr.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    m_value.assign(buf, r.ptr);
    return static_cast<int>(m_value.size());
}

int AsciiVar1::GetInt(int32_t* value) const {
    if (m_value.empty() || OnlySpace(m_value))
        return -1;
    char* end = nullptr;
    const long v = VekStrToL(m_value.c_str(), &end, 10);
    if (end == m_value.c_str())
        return 0;
    // Where long has 64 bits, a parsed 3000000000 is stored as 2147483647 instead of wrapping. A
    // null pointer just asks whether there is a number.
    if (value)
        *value = static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
    return 1;
}

int AsciiVar1::SetFloat(float value) {
    // %g keeps six significant digits: 1234567 is stored as 1.23457e+06.
    m_value = VekFormat("%g", static_cast<double>(value));
    return static_cast<int>(m_value.size());
}

// The result codes are those of GetInt; the number is parsed as a double and then narrowed.
int AsciiVar1::GetFloat(float* value) const {
    if (m_value.empty() || OnlySpace(m_value))
        return -1;
    char* end = nullptr;
    const double v = VekStrToD(m_value.c_str(), &end);
    if (end == m_value.c_str())
        return 0;
    if (value)
        *value = static_cast<float>(v);
    return 1;
}

// Returns the length stored after the cut, so a text of 200 characters returns 127; null clears
// the value.
int AsciiVar1::SetString(const char* text) {
    m_value = CutText(text);
    return static_cast<int>(m_value.size());
}

int AsciiVar1::GetString(char* buf, int size) const {
    return CopyOut(m_value, buf, size);
}

int AsciiVar1::SetFormattedV(const char* format, va_list args) {
    if (!format) {
        m_value.clear();
        return 0;
    }
    // The cut comes after formatting, so the limit applies to the finished text and not to its
    // parts.
    m_value = CutText(VekFormatV(format, args).c_str());
    return static_cast<int>(m_value.size());
}

int AsciiVar1::GetName(char* buf, int size) const {
    return CopyOut(m_name, buf, size);
}

int AsciiVar1::CompareName(const char* text) const {
    return CompareBytes(m_name, text);
}

int AsciiVar1::CompareValue(const char* text) const {
    return CompareBytes(m_value, text);
}

int AsciiVarX::SetFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The result is held in a variable because va_end has to run before the function returns.
    const int r = SetFormattedV(format, args);
    va_end(args);
    return r;
}

int AsciiVarX::ScanFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = ScanFormattedV(format, args);
    va_end(args);
    return r;
}

int AsciiVarTableX::SetFormatted(const char* name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = SetFormattedV(name, format, args);
    va_end(args);
    return r;
}

int AsciiVarTableX::ScanFormatted(const char* name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = ScanFormattedV(name, format, args);
    va_end(args);
    return r;
}

// Negative sizes count as 0. The slots are all created here, empty, so adding a variable fills a
// slot and does not lengthen the vector.
AsciiVar1Table::AsciiVar1Table(int32_t capacity, int32_t byteBudget)
    : m_slots(static_cast<size_t>(std::max(capacity, 0))),
      m_nCapacity(std::max(capacity, 0)),
      m_nByteBudget(std::max(byteBudget, 0)) {}

RefPtr<AsciiVarX> AsciiVar1Table::GetSlot(int32_t i) const {
    if (i < 0 || i >= m_nCapacity)
        return nullptr;
    return RefPtr<AsciiVarX>(m_slots[static_cast<size_t>(i)].Get());
}

const AsciiVar1* AsciiVar1Table::FindAnyCase(std::string_view name) const {
    // Built on the first look-up after a change. The member is mutable, so this const method does
    // write to the table.
    if (!m_anyCase)
        m_anyCase = std::make_shared<const AnyCaseIndex>(*this);
    return m_anyCase->Find(name);
}

// Counts up to the first line that does not fit; shorter ones behind it are not tried, which lets
// Write simply take the first n occupied slots.
int32_t AsciiVar1Table::CountFitting() const {
    int32_t total = 0;
    int32_t n = 0;
    for (const auto& v : m_slots) {
        if (!v)
            continue;
        // This length includes the "=" even for an empty value, where Write leaves it out, so the
        // sum is never below the bytes written.
        total += v->GetTextLength();
        // Reaching the budget already counts as too much, which leaves at least one zero byte
        // after the last line. With a budget of 10 and lines of 4 bytes, the totals run 4, 8, 12
        // and two lines fit.
        if (total >= m_nByteBudget)
            break;
        ++n;
    }
    return n;
}

bool AsciiVar1Table::AllFit() const {
    // Counts the slots themselves, because m_nCount leaves out variables that came from reading a
    // block.
    const auto occupied = std::count_if(m_slots.begin(), m_slots.end(),
                                        [](const RefPtr<AsciiVar1>& v) { return bool(v); });
    return CountFitting() == occupied;
}

int AsciiVar1Table::Write(VekOStream& os) {
    const int32_t n = CountFitting();
    // Starting from zeros supplies the padding behind the last line.
    std::vector<uint8_t> block(static_cast<size_t>(GetBlockSize()), 0);
    std::memcpy(block.data(), &n, 4);
    size_t pos = 4;
    int32_t written = 0;
    // Takes the slots in the order CountFitting summed them, which keeps each copy inside the
    // block. Empty slots leave no trace, so variables behind a gap move up when the block is read
    // back.
    for (const auto& v : m_slots) {
        if (written == n)
            break;
        if (!v)
            continue;
        std::string line = v->Name();
        if (!v->Value().empty())
            line += "=" + v->Value();
        if (!line.empty())
            line += '\n';
        std::memcpy(block.data() + pos, line.data(), line.size());
        pos += line.size();
        ++written;
    }
    os.Write(block.data(), static_cast<int32_t>(block.size()));
    return AllFit() ? GetBlockSize() : 0;
}

int AsciiVar1Table::Read(VekIStream& is) {
    int32_t n = 0;
    const int32_t gotCount = vekio::ReadLE(is, n);
    uint8_t small[256];
    std::vector<uint8_t> large;
    uint8_t* rest = small;
    // Budgets up to 256 bytes use the stack buffer; only larger ones allocate.
    if (m_nByteBudget > static_cast<int32_t>(sizeof small)) {
        large.resize(static_cast<size_t>(m_nByteBudget));
        rest = large.data();
    }
    // Takes the whole budget, padding included, so that the stream stands behind the block unless
    // a line runs past it.
    const int32_t gotRest = vekio::ReadFull(is, rest, m_nByteBudget);
    BlockThenStream block(rest, gotRest, is);
    // Must come before the loop: reading rewrites names that the index holds views of.
    SlotsChanged();
    int32_t lineBytes = 0;
    // A count of zero or less reads no line, and one above the capacity stops at the last slot.
    // Slots from n onwards keep their variables.
    for (int32_t i = 0; i < n && i < m_nCapacity; ++i) {
        auto& slot = m_slots[static_cast<size_t>(i)];
        // An occupied slot is read in place, so handles to its variable see the new name and
        // value.
        if (!slot)
            slot = new AsciiVar1;
        lineBytes += slot->Read(block);
    }
    // Padding is not counted: one line "A=5" gives 4 + 4 = 8 whatever the budget.
    return gotCount + lineBytes;
}

// Compares case and all, slot by slot, and the first match wins; null looks for an empty name.
RefPtr<AsciiVarX> AsciiVar1Table::Find(const char* name) const {
    const char* key = name ? name : "";
    for (const auto& v : m_slots)
        if (v && v->Name() == key)
            return RefPtr<AsciiVarX>(v.Get());
    return nullptr;
}

RefPtr<AsciiVarX> AsciiVar1Table::FindOrAdd(const char* name) {
    if (auto v = Find(name))
        return v;
    // The first gap is filled, so a slot freed by Remove is used again; a full table gives null.
    for (auto& slot : m_slots) {
        if (!slot) {
            slot = new AsciiVar1(name);
            ++m_nCount;
            SlotsChanged();
            return RefPtr<AsciiVarX>(slot.Get());
        }
    }
    return nullptr;
}

size_t AsciiVar1Table::SetEach(const std::vector<std::pair<std::string, std::string>>& texts) {
    // The slot a look-up finds for each name (its first), and the empty slots in the order
    // FindOrAdd fills them.
    std::unordered_map<std::string_view, AsciiVar1*> named;
    std::vector<size_t> empty;
    // emplace ignores a name it already holds, so the first slot of a repeated name is the one
    // that gets set.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i])
            named.emplace(m_slots[i]->Name(), m_slots[i].Get());
        else
            empty.push_back(i);
    }
    size_t nextEmpty = 0;
    size_t set = 0;
    // Dropped even when only values change, since what was derived may rest on them.
    SlotsChanged();
    for (const auto& [given, text] : texts) {
        // A name is the text up to its first NUL, as the variable stores it.
        const std::string_view name(given.c_str());
        AsciiVar1* var = nullptr;
        if (const auto at = named.find(name); at != named.end()) {
            var = at->second;
        } else {
            // Texts set before the slots ran out stay set.
            if (nextEmpty == empty.size())
                break;
            auto& slot = m_slots[empty[nextEmpty++]];
            slot = new AsciiVar1(given.c_str());
            ++m_nCount;
            var = slot.Get();
            // The key has to view the name the variable stored, which may be cut, and not the one
            // given. Listing "A" twice then fills one slot, leaves the second text and counts 2.
            named.emplace(var->Name(), var);
        }
        // Goes to the variable directly, so the budget is not checked here; AllFit tells
        // afterwards.
        var->SetString(text.c_str());
        ++set;
    }
    return set;
}

RefPtr<AsciiVarX> AsciiVar1Table::Remove(const char* name) {
    const char* key = name ? name : "";
    for (auto& slot : m_slots) {
        if (slot && slot->Name() == key) {
            // The handle is taken before the slot lets go, so the variable lives on for the
            // caller. The other slots keep their positions.
            RefPtr<AsciiVarX> v(slot.Get());
            slot = nullptr;
            --m_nCount;
            SlotsChanged();
            return v;
        }
    }
    return nullptr;
}

// Runs the setter first and measures afterwards, because the length of a formatted value is known
// only then.
template <class Fn>
int AsciiVar1Table::SetChecked(const char* name, Fn&& set) {
    RefPtr<AsciiVarX> v = Find(name);
    if (!v)
        return kNoSuchName;
    // The cast holds because Find hands out variables from m_slots, whose elements are AsciiVar1.
    auto* var = static_cast<AsciiVar1*>(v.Get());
    const std::string old = var->Value();
    // A table already over its budget accepts any value, so that it can be shortened step by step.
    const bool fitted = AllFit();
    const int r = set(*var);
    // With a budget of 10 and the lines "A=5" and "B=6" the total is 8. Setting A to 55 makes 9
    // and stays; 555 makes 10 and is taken back.
    if (fitted && !AllFit()) {
        var->SetString(old.c_str());
        return kOverBudget;
    }
    return r;
}

int AsciiVar1Table::SetInt(const char* name, int32_t value) {
    return SetChecked(name, [&](AsciiVar1& v) { return v.SetInt(value); });
}

int AsciiVar1Table::GetInt(const char* name, int32_t* value) const {
    auto v = Find(name);
    // -1 stands for an absent name as well as for an empty value; Find tells the two apart.
    return v ? v->GetInt(value) : kNoSuchName;
}

int AsciiVar1Table::SetFloat(const char* name, float value) {
    return SetChecked(name, [&](AsciiVar1& v) { return v.SetFloat(value); });
}

int AsciiVar1Table::GetFloat(const char* name, float* value) const {
    auto v = Find(name);
    return v ? v->GetFloat(value) : kNoSuchName;
}

int AsciiVar1Table::SetString(const char* name, const char* text) {
    return SetChecked(name, [&](AsciiVar1& v) { return v.SetString(text); });
}

int AsciiVar1Table::GetString(const char* name, char* buf, int size) const {
    auto v = Find(name);
    // Here -1 is distinct from an empty value, which copies 0 characters.
    return v ? v->GetString(buf, size) : kNoSuchName;
}

int AsciiVar1Table::SetFormattedV(const char* name, const char* format, va_list args) {
    // SetChecked calls the setter at most once, which matters because args can be walked only once
    // without a copy.
    return SetChecked(name, [&](AsciiVar1& v) { return v.SetFormattedV(format, args); });
}

int AsciiVar1Table::ScanFormattedV(const char* name, const char* format, va_list args) {
    auto v = Find(name);
    return v ? v->ScanFormattedV(format, args) : kNoSuchName;
}
