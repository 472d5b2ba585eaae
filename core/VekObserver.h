#pragma once
// Synchronous change notification. A subject keeps (observer, callback) entries and calls each
// with a hint; an observer keeps the matching (subject, callback) entries so that whichever side
// dies first, the other holds nothing of it afterwards.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/VekObj.h"

class CVekObserver;
class CVekSubject;

using ObserverCallback = void (*)(CVekObserver* observer, CVekSubject* subject, uint32_t hint);

namespace vekobs {

// One entry of either list. The shared flag goes false when the entry is removed, so a walk over
// a copy never calls an entry that was removed (or whose observer died) during that walk.
template <class Key>
struct Entry {
    Key* key = nullptr;
    ObserverCallback callback = nullptr;
    std::shared_ptr<bool> live;
};

template <class Key>
class ListIterator : public VekObj {
public:
    explicit ListIterator(std::vector<Entry<Key>> entries) : m_entries(std::move(entries)) {}
    void First() { m_nPos = 0; }
    void Next() { ++m_nPos; }
    bool IsDone() const { return m_nPos >= m_entries.size(); }
    const Entry<Key>& Current() const { return m_entries[m_nPos]; }

private:
    std::vector<Entry<Key>> m_entries;
    size_t m_nPos = 0;
};

template <class Key>
class List : public VekObj {
public:
    int Count() const { return static_cast<int>(m_entries.size()); }
    void Add(Key* key, ObserverCallback callback) {
        m_entries.push_back({key, callback, std::make_shared<bool>(true)});
    }
    // Removes every entry of key with that callback, or every entry of key when callback is null.
    void Remove(Key* key, ObserverCallback callback) {
        std::erase_if(m_entries, [&](const Entry<Key>& e) {
            const bool match = e.key == key && (callback == nullptr || e.callback == callback);
            if (match)
                *e.live = false;
            return match;
        });
    }
    void Clear() {
        for (auto& e : m_entries)
            *e.live = false;
        m_entries.clear();
    }
    RefPtr<ListIterator<Key>> CreateIterator() const {
        return RefPtr<ListIterator<Key>>(new ListIterator<Key>(m_entries));
    }

private:
    std::vector<Entry<Key>> m_entries;
};

}  // namespace vekobs

class CVekObserver {
public:
    using SubjectList = vekobs::List<CVekSubject>;
    using SubjectStlList = SubjectList;
    using SubjectListIterator = vekobs::ListIterator<CVekSubject>;
    using SubjectStlListIterator = SubjectListIterator;

    CVekObserver() = default;
    CVekObserver(const CVekObserver&) = delete;
    CVekObserver& operator=(const CVekObserver&) = delete;
    virtual ~CVekObserver();

    virtual void Subscribe(CVekSubject* subject, ObserverCallback callback, int notifyNow = 0,
                           uint32_t hint = 0);
    virtual void Unsubscribe(CVekSubject* subject, ObserverCallback callback);
    virtual RefPtr<SubjectList> GetSubjectList();
    virtual void Update(CVekSubject* subject, ObserverCallback callback, uint32_t hint);

private:
    RefPtr<SubjectList> m_pSubjects;
};

class CVekSubject {
public:
    using ObserverList = vekobs::List<CVekObserver>;
    using ObserverStlList = ObserverList;
    using ObserverListIterator = vekobs::ListIterator<CVekObserver>;
    using ObserverStlListIterator = ObserverListIterator;

    CVekSubject() = default;
    CVekSubject(const CVekSubject&) = delete;
    CVekSubject& operator=(const CVekSubject&) = delete;
    virtual ~CVekSubject();

    virtual void Attach(CVekObserver* observer, ObserverCallback callback, int notifyNow = 0,
                        uint32_t hint = 0);
    virtual void Detach(CVekObserver* observer, ObserverCallback callback);
    virtual int IsDying() const { return m_nDying; }
    virtual RefPtr<ObserverList> GetObserverList();
    virtual int SetQuiet(int value);
    virtual int IsQuiet() const { return m_nQuiet; }
    // Calls every observer (or only the one given) with the hint, in subscription order.
    virtual void Notify(uint32_t hint, CVekObserver* onlyObserver = nullptr);

    bool HasObserverList() const { return static_cast<bool>(m_pObservers); }

private:
    RefPtr<ObserverList> m_pObservers;
    int32_t m_nDying = 0;
    int32_t m_nQuiet = 0;
};
