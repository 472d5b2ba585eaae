/*
 * Checks how subjects and observers stay linked: which callbacks a notification runs, in what
 * order, and what is left when one side goes away. A Watcher subscribes its static callbacks to a
 * Settings subject; Notify passes them the observer and a hint, and they add "name:hint" to a Log
 * that the test compares. Two more observer types change the list from inside a callback. The Log
 * is declared before the observers because they keep a plain pointer to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/VekObserver.h"

namespace {

struct Log {
    std::vector<std::string> calls;
};

struct Watcher : CVekObserver {
    Watcher(std::string n, Log* l) : name(std::move(n)), log(l) {}
    std::string name;
    Log* log;
    static void OnChange(CVekObserver* o, CVekSubject*, uint32_t hint) {
        // The downcast holds because a Watcher subscribes this callback only for itself.
        auto* w = static_cast<Watcher*>(o);
        w->log->calls.push_back(w->name + ":" + std::to_string(hint));
    }
    static void Other(CVekObserver* o, CVekSubject*, uint32_t hint) {
        auto* w = static_cast<Watcher*>(o);
        // The different mark shows which of one observer's two callbacks ran.
        w->log->calls.push_back(w->name + "/other:" + std::to_string(hint));
    }
};

struct Settings : CVekSubject {};

TEST(Observer, NotifyWithoutObserversCreatesNoList) {
    Settings s;
    s.Notify(1);
    EXPECT_FALSE(s.HasObserverList());
}

TEST(Observer, DuplicatesAndUnsubscribe) {
    Log log;
    Settings s;
    Watcher w("w", &log);
    // Subscribing does not look for duplicates: the same pair twice makes two entries and two
    // calls per Notify, in the order of subscription.
    w.Subscribe(&s, Watcher::OnChange);
    w.Subscribe(&s, Watcher::OnChange);
    w.Subscribe(&s, Watcher::Other);
    s.Notify(3);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"w:3", "w:3", "w/other:3"}));

    log.calls.clear();
    w.Unsubscribe(&s, Watcher::OnChange);  // removes both entries with that callback
    s.Notify(4);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"w/other:4"}));

    log.calls.clear();
    w.Unsubscribe(&s, nullptr);  // removes everything of this observer
    s.Notify(5);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(w.GetSubjectList()->Count(), 0);
}

TEST(Observer, NotifyNowAndOnlyObserver) {
    Log log;
    Settings s;
    Watcher a("a", &log), b("b", &log);
    // The last argument is the hint for the immediate call, hence "a:9" before any Notify.
    a.Subscribe(&s, Watcher::OnChange, 1, 9);
    b.Subscribe(&s, Watcher::OnChange, 2, 9);  // only 1 means "now"
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a:9"}));
    log.calls.clear();
    // With an observer as second argument, Notify skips the entries of all others, so a stays
    // silent.
    s.Notify(7, &b);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b:7"}));
}

// A callback that unsubscribes its own observer does not stop the rest of the walk.
struct SelfRemover : CVekObserver {
    Log* log;
    static void Cb(CVekObserver* o, CVekSubject* s, uint32_t) {
        auto* self = static_cast<SelfRemover*>(o);
        self->log->calls.push_back("self");
        // Drops the entry the walk is standing on; the walk must still find the one after it.
        self->Unsubscribe(s, nullptr);
    }
};

TEST(Observer, RemovalDuringWalk) {
    Log log;
    Settings s;
    SelfRemover r;
    r.log = &log;
    Watcher w("w", &log);
    r.Subscribe(&s, SelfRemover::Cb);
    w.Subscribe(&s, Watcher::OnChange);
    s.Notify(1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"self", "w:1"}));
    log.calls.clear();
    s.Notify(2);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"w:2"}));
}

// A callback that destroys another observer still waiting in the walk: it must not be called.
struct Killer : CVekObserver {
    // Points at the test's own unique_ptr, so the callback can end the victim's life in the middle
    // of a Notify.
    std::unique_ptr<Watcher>* victim;
    static void Cb(CVekObserver* o, CVekSubject*, uint32_t) {
        static_cast<Killer*>(o)->victim->reset();
    }
};

TEST(Observer, ObserverDestroyedDuringWalkIsNotCalled) {
    Log log;
    Settings s;
    auto victim = std::make_unique<Watcher>("victim", &log);
    Killer k;
    k.victim = &victim;
    // The killer has to subscribe first: its callback then runs while both entries of the victim
    // are still ahead.
    k.Subscribe(&s, Killer::Cb);
    victim->Subscribe(&s, Watcher::OnChange);
    victim->Subscribe(&s, Watcher::Other);
    s.Notify(1);
    EXPECT_TRUE(log.calls.empty());
    // The victim's destructor took out its two entries, leaving the killer's.
    EXPECT_EQ(s.GetObserverList()->Count(), 1);
}

TEST(Observer, DestroyingEitherSideCleansTheOther) {
    Log log;
    Watcher w("w", &log);
    {
        Settings s;
        w.Subscribe(&s, Watcher::OnChange);
        EXPECT_EQ(w.GetSubjectList()->Count(), 1);
    }
    EXPECT_TRUE(log.calls.empty());  // a dying subject calls no callback
    EXPECT_EQ(w.GetSubjectList()->Count(), 0);

    Settings s;
    {
        Watcher temp("t", &log);
        temp.Subscribe(&s, Watcher::OnChange);
        EXPECT_EQ(s.GetObserverList()->Count(), 1);
    }
    EXPECT_EQ(s.GetObserverList()->Count(), 0);
    s.Notify(1);
    EXPECT_TRUE(log.calls.empty());
}

TEST(Observer, SetQuietTakesOnlyZeroOrOne) {
    Settings s;
    // The return value echoes the argument even when it is refused, so only IsQuiet tells whether
    // the setting took hold.
    EXPECT_EQ(s.SetQuiet(2), 2);
    EXPECT_EQ(s.IsQuiet(), 0);
    EXPECT_EQ(s.SetQuiet(1), 1);
    EXPECT_EQ(s.IsQuiet(), 1);
    s.SetQuiet(0);
}

}  // namespace
