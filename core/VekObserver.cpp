/*
 * Links observers and subjects through two mirrored lists, so that a subject can call its
 * observers back synchronously. Subscribe records the pair on the observer's side and then on the
 * subject's through Attach; Unsubscribe takes it off both, while a direct Attach or Detach touches
 * the subject's list only. Notify reaches a callback through the observer's Update, and a dying
 * subject that is not quiet uses the same route to have its entries dropped.
 */
#include "core/VekObserver.h"

CVekObserver::~CVekObserver() {
    if (!m_pSubjects)
        return;
    auto it = m_pSubjects->CreateIterator();
    for (it->First(); !it->IsDone(); it->Next()) {
        const auto& e = it->Current();
        // The iterator walks its own copy of the entries; the shared flag tells whether one was
        // removed since, in which case its subject pointer must not be used.
        if (*e.live)
            e.key->Detach(this, e.callback);
    }
    m_pSubjects->Clear();
    m_pSubjects = nullptr;
}

RefPtr<CVekObserver::SubjectList> CVekObserver::GetSubjectList() {
    if (!m_pSubjects)
        m_pSubjects = new SubjectList;
    return m_pSubjects;
}

void CVekObserver::Subscribe(CVekSubject* subject, ObserverCallback callback, int notifyNow,
                             uint32_t hint) {
    if (!subject)
        return;
    // Recorded before Attach, which runs the callback at once when notifyNow is 1: a callback that
    // unsubscribes there finds both entries and removes both.
    GetSubjectList()->Add(subject, callback);
    subject->Attach(this, callback, notifyNow, hint);
}

void CVekObserver::Unsubscribe(CVekSubject* subject, ObserverCallback callback) {
    if (!subject)
        return;
    subject->Detach(this, callback);
    if (m_pSubjects)
        m_pSubjects->Remove(subject, callback);
}

void CVekObserver::Update(CVekSubject* subject, ObserverCallback callback, uint32_t hint) {
    if (subject->IsDying() == 1) {
        // The entry goes without its callback being run. A null callback matches every entry of
        // this subject.
        if (m_pSubjects)
            m_pSubjects->Remove(subject, callback);
        return;
    }
    if (callback)
        callback(this, subject, hint);
}

CVekSubject::~CVekSubject() {
    if (!m_pObservers)
        return;
    if (!m_nQuiet) {
        // Set before the walk, since Update asks IsDying to choose between dropping the entry and
        // running the callback.
        m_nDying = 1;
        auto it = m_pObservers->CreateIterator();
        for (it->First(); !it->IsDone(); it->Next()) {
            const auto& e = it->Current();
            if (*e.live)
                e.key->Update(this, e.callback, 0);
        }
        m_pObservers->Clear();
    }
    m_pObservers = nullptr;
}

RefPtr<CVekSubject::ObserverList> CVekSubject::GetObserverList() {
    if (!m_pObservers)
        m_pObservers = new ObserverList;
    return m_pObservers;
}

void CVekSubject::Attach(CVekObserver* observer, ObserverCallback callback, int notifyNow,
                         uint32_t hint) {
    if (!observer)
        return;
    GetObserverList()->Add(observer, callback);
    if (notifyNow == 1 && callback)
        callback(observer, this, hint);
}

void CVekSubject::Detach(CVekObserver* observer, ObserverCallback callback) {
    if (m_pObservers)
        m_pObservers->Remove(observer, callback);
}

int CVekSubject::SetQuiet(int value) {
    // Other values change nothing yet are still returned: SetQuiet(2) gives 2.
    if (value == 0 || value == 1)
        m_nQuiet = value;
    return value;
}

void CVekSubject::Notify(uint32_t hint, CVekObserver* onlyObserver) {
    if (!m_pObservers)
        return;
    // Walk a copy so callbacks may subscribe and unsubscribe; an entry removed meanwhile (its
    // observer unsubscribed or destroyed) is skipped rather than called.
    RefPtr<ObserverList> keep = m_pObservers;
    auto it = keep->CreateIterator();
    for (it->First(); !it->IsDone(); it->Next()) {
        const auto& e = it->Current();
        if (!*e.live)
            continue;
        if (onlyObserver && e.key != onlyObserver)
            continue;
        e.key->Update(this, e.callback, hint);
    }
}
