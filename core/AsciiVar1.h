#pragma once
// Named text variables and fixed-size tables of them, serialised as a block of a count, one
// "name=value" line per variable and zero bytes up to a byte budget.

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/VekObj.h"
#include "core/VekPool.h"

class AsciiVarX : public VekObj {
public:
    virtual int SetInt(int32_t value) = 0;
    // 1 on success, 0 when the value does not start with a number, -1 when it is empty.
    virtual int GetInt(int32_t* value) const = 0;
    virtual int SetFloat(float value) = 0;
    virtual int GetFloat(float* value) const = 0;
    virtual int SetString(const char* text) = 0;
    virtual int GetString(char* buf, int size) const = 0;
    int SetFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int ScanFormatted(const char* format, ...);
    virtual int SetFormattedV(const char* format, va_list args) = 0;
    virtual int ScanFormattedV(const char* format, va_list args) = 0;
    virtual int GetName(char* buf, int size) const = 0;
    virtual int CompareName(const char* text) const = 0;
    virtual int CompareValue(const char* text) const = 0;
    virtual int GetNameLength() const = 0;
    virtual int GetValueLength() const = 0;
    // Size of the variable's text line: name, "=", value and the line end.
    virtual int GetTextLength() const = 0;
};

class AsciiVar1 : public AsciiVarX, public VekPooled {
public:
    static constexpr int kMaxText = 127;
    static constexpr int kMaxLine = 255;

    explicit AsciiVar1(const char* name = nullptr);

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream& os) override;
    int Read(VekIStream& is) override;

    int SetInt(int32_t value) override;
    int GetInt(int32_t* value) const override;
    int SetFloat(float value) override;
    int GetFloat(float* value) const override;
    int SetString(const char* text) override;
    int GetString(char* buf, int size) const override;
    int SetFormattedV(const char* format, va_list args) override;
    int ScanFormattedV(const char*, va_list) override { return 0; }
    int GetName(char* buf, int size) const override;
    int CompareName(const char* text) const override;
    int CompareValue(const char* text) const override;
    int GetNameLength() const override { return static_cast<int>(m_name.size()); }
    int GetValueLength() const override { return static_cast<int>(m_value.size()); }
    int GetTextLength() const override { return GetNameLength() + GetValueLength() + 2; }

    const std::string& Name() const { return m_name; }
    const std::string& Value() const { return m_value; }

private:
    std::string m_name;
    std::string m_value;
};

class AsciiVarTableX : public VekObj {
public:
    // By-name operations return kNoSuchName when the name is absent, and the setters return
    // kOverBudget (and keep the old value) when the new value would no longer fit the block.
    static constexpr int kNoSuchName = -1;
    static constexpr int kOverBudget = -2;

    virtual RefPtr<AsciiVarX> Find(const char* name) const = 0;
    virtual RefPtr<AsciiVarX> FindOrAdd(const char* name) = 0;
    virtual RefPtr<AsciiVarX> Remove(const char* name) = 0;
    virtual int SetInt(const char* name, int32_t value) = 0;
    virtual int GetInt(const char* name, int32_t* value) const = 0;
    virtual int SetFloat(const char* name, float value) = 0;
    virtual int GetFloat(const char* name, float* value) const = 0;
    virtual int SetString(const char* name, const char* text) = 0;
    virtual int GetString(const char* name, char* buf, int size) const = 0;
    int SetFormatted(const char* name, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    int ScanFormatted(const char* name, const char* format, ...);
    virtual int SetFormattedV(const char* name, const char* format, va_list args) = 0;
    virtual int ScanFormattedV(const char* name, const char* format, va_list args) = 0;
};

class AsciiVar1Table : public AsciiVarTableX, public VekPooled {
public:
    AsciiVar1Table(int32_t capacity, int32_t byteBudget);

    using VekObj::Read;
    using VekObj::Write;
    // Writes the block (always 4 + byte budget bytes) and returns its size; returns 0 when a
    // variable held did not fit the budget and was left out, so the caller can say so.
    int Write(VekOStream& os) override;
    int Read(VekIStream& is) override;

    RefPtr<AsciiVarX> Find(const char* name) const override;
    RefPtr<AsciiVarX> FindOrAdd(const char* name) override;
    RefPtr<AsciiVarX> Remove(const char* name) override;
    int SetInt(const char* name, int32_t value) override;
    int GetInt(const char* name, int32_t* value) const override;
    int SetFloat(const char* name, float value) override;
    int GetFloat(const char* name, float* value) const override;
    int SetString(const char* name, const char* text) override;
    int GetString(const char* name, char* buf, int size) const override;
    int SetFormattedV(const char* name, const char* format, va_list args) override;
    int ScanFormattedV(const char* name, const char* format, va_list args) override;

    // Sets each name of the list to its text, in the list's order, as FindOrAdd (given the name's
    // characters up to a NUL) and SetString on the variable would one after the other, in time
    // that grows with the table and the list alone. Stops at the first name that finds no slot;
    // returns how many were set.
    size_t SetEach(const std::vector<std::pair<std::string, std::string>>& texts);

    int32_t GetCount() const { return m_nCount; }
    int32_t GetCapacity() const { return m_nCapacity; }
    int32_t GetByteBudget() const { return m_nByteBudget; }
    // The variable in slot i (null when empty or out of range).
    RefPtr<AsciiVarX> GetSlot(int32_t i) const;
    // The same without taking a handle, for a walk over the table.
    const AsciiVar1* SlotVariable(int32_t i) const {
        return i >= 0 && i < m_nCapacity ? m_slots[static_cast<size_t>(i)].Get() : nullptr;
    }
    // The first variable, in slot order, whose name is this one without regard to the case of A
    // to Z (as INI names match); null when none. The names are indexed at the first look-up and
    // the index is kept until a slot gains or loses its variable or the table is read, so a
    // look-up costs the same however many names the table holds. A variable renamed through a
    // handle of its own is not seen.
    const AsciiVar1* FindAnyCase(std::string_view name) const;

    // What a reader above the table works out from its variables once and shares with every
    // reader of the table; the table keeps it for them until a slot gains or loses its variable
    // or the table is read, as FindAnyCase's index. It holds the variables it read: a text that
    // changes in a variable kept is the reader's to see.
    class Derived {
    public:
        virtual ~Derived() = default;
    };
    // Null when none is kept.
    Derived* GetDerived() const { return m_derived.get(); }
    void KeepDerived(std::shared_ptr<Derived> derived) const { m_derived = std::move(derived); }
    // Number of occupied slots whose lines fit the block, in slot order.
    int32_t CountFitting() const;
    bool AllFit() const;
    int32_t GetBlockSize() const { return 4 + m_nByteBudget; }

protected:
    // Every change of the slots calls it: the names FindAnyCase indexed, and the variables what
    // is derived read, may have gone.
    void SlotsChanged() {
        m_anyCase.reset();
        m_derived.reset();
    }

    // Counted by FindOrAdd and Remove only; reading a block leaves it as it was.
    int32_t m_nCount = 0;
    // Derived tables with their own text form manage the slots themselves.
    std::vector<RefPtr<AsciiVar1>, VekPoolAllocator<RefPtr<AsciiVar1>>> m_slots;
    int32_t m_nCapacity;

private:
    class AnyCaseIndex;

    template <class Fn>
    int SetChecked(const char* name, Fn&& set);

    int32_t m_nByteBudget;
    mutable std::shared_ptr<const AnyCaseIndex> m_anyCase;
    mutable std::shared_ptr<Derived> m_derived;
};
