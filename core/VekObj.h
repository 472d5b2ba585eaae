#pragma once
// Base of every shared data object: an intrusive reference count and the four serialisation
// operations. Objects are shared through RefPtr; the last handle to go deletes the object.

#include <cstdint>
#include <iosfwd>
#include <utility>

class VekIStream;
class VekOStream;

class VekObj {
public:
    VekObj() = default;
    // A copy is a new object: it starts unowned whatever the count of its source.
    VekObj(const VekObj&) : m_nRefCount(0) {}
    VekObj& operator=(const VekObj&) { return *this; }
    virtual ~VekObj() = default;

    // Standard-stream forms wrap the stream and call the byte-stream forms; they return the
    // stream, so callers judge success by its state.
    virtual std::ostream& Write(std::ostream& os);
    virtual int Write(VekOStream& os);
    virtual std::istream& Read(std::istream& is);
    virtual int Read(VekIStream& is);

    void AddRef() { ++m_nRefCount; }
    // Returns true when this release deleted the object.
    bool ReleaseRef();
    uint32_t GetRefCount() const { return m_nRefCount; }

private:
    uint32_t m_nRefCount = 0;
};

// Intrusive handle. Taking a non-null object counts it; the last release deletes it.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : m_p(p) { Take(); }
    RefPtr(const RefPtr& o) : m_p(o.m_p) { Take(); }
    RefPtr(RefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : m_p(o.Get()) {
        Take();
    }
    ~RefPtr() { Release(); }

    RefPtr& operator=(const RefPtr& o) { return Assign(o.m_p); }
    RefPtr& operator=(T* p) { return Assign(p); }
    RefPtr& operator=(std::nullptr_t) {
        Release();
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept {
        if (this != &o) {
            Release();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }

    // Drops this handle's hold; deletes the object when it was the last.
    void Release() {
        if (T* p = std::exchange(m_p, nullptr))
            static_cast<VekObj*>(p)->ReleaseRef();
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }
    template <class U>
    bool operator==(const RefPtr<U>& o) const {
        return m_p == o.Get();
    }

private:
    RefPtr& Assign(T* p) {
        if (p == m_p)
            return *this;
        T* old = m_p;
        m_p = p;
        Take();
        if (old)
            static_cast<VekObj*>(old)->ReleaseRef();
        return *this;
    }
    void Take() {
        if (m_p)
            static_cast<VekObj*>(m_p)->AddRef();
    }

    T* m_p = nullptr;
};

// Error-report interface of the Autogauge engine; its driver turns reports into event-log lines.
class VekErrLog {
public:
    virtual void Report(int level, int code, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    virtual void SetReportOption(int32_t) {}
    virtual int32_t GetReportOption() { return 0; }
    virtual void SetReportLimit(int32_t) {}
    virtual int32_t GetReportLimit() { return -1; }
    virtual ~VekErrLog() = default;
};
