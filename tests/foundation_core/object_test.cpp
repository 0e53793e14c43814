/*
 * Checks ownership, deferred deletion and list order for Object and ObjectManager. The cases are
 * rows of a table run by one parameterized test, and a threaded test follows. Probes write what
 * happens to them into a Log, which a case compares, along with the manager's lists, with what it
 * expects. FakeApp supplies the update count whose parity picks one of two kill lists: an object
 * moved in update N waits in list N modulo 2 and is destroyed at the start of update N + 2. Logs
 * are declared before managers because a dying manager still makes probes write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/object.h"

namespace {

// The serial counter as the program starts, before any Object exists.
const int kStartUID = gObjectUID.load();

// An application whose update count the test advances.
struct FakeApp : HostServices {
    // Starting from 0, the first AppUpdate runs as update 1, so an object moved in it goes to kill
    // list 1. Cases that want another parity set the count beforehand.
    int count = 0;
    bool HasApp() override { return true; }
    int AppUpdateCount() override { return count; }
};

using Log = std::vector<std::string>;

// Records what the manager does to it.
struct Probe : Object {
    std::string name;
    // Not owned. The destructor writes through it too, so the Log has to outlive the probe,
    // including probes that a manager deletes when it goes out of scope.
    Log* log;
    std::function<void(Probe&)> onUpdate;
    bool updatable = true;
    bool drawable = true;

    Probe(std::string n, Log* l) : name(std::move(n)), log(l) {}
    ~Probe() override { log->push_back(name + ".dtor"); }
    void Initialize() override { log->push_back(name + ".init"); }
    void Update() override {
        // The entry goes in before the hook runs, so whatever the hook causes is logged after this
        // probe's own update.
        log->push_back(name + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void Draw() override { log->push_back(name + ".draw"); }
    void Notify(void*) override { log->push_back(name + ".notify"); }
    bool CanUpdate() override { return updatable; }
    bool CanDraw() override { return drawable; }
};

// One application update: the count rises, then the manager updates.
void AppUpdate(FakeApp& app, ObjectManager& manager) {
    // Counting first makes the walk see the new number: with count at 9, the walk runs as update
    // 10 and uses kill list 0.
    ++app.count;
    manager.Update();
}

// Casts each slot to Probe and reads through it, so the list must hold just Probes and no null
// gaps.
std::vector<std::string> Names(const ObjectManager& manager) {
    std::vector<std::string> out;
    for (int i = 0; i < manager.mCount; ++i) out.push_back(static_cast<Probe*>(manager[i])->name);
    return out;
}

bool Has(const Log& log, const std::string& entry) { return std::find(log.begin(), log.end(), entry) != log.end(); }
// Gives -1 for a missing entry, which compares below a real index; a caller that tests order has
// to check presence as well.
int IndexOf(const Log& log, const std::string& entry) {
    auto it = std::find(log.begin(), log.end(), entry);
    return it == log.end() ? -1 : static_cast<int>(it - log.begin());
}

// One table row. The name becomes part of the test's name, so it has to be unique and use
// characters GoogleTest accepts.
struct ObjectCase {
    const char* name;
    void (*run)();
};
void PrintTo(const ObjectCase& c, std::ostream* os) { *os << c.name; }

const ObjectCase kObjectCases[] = {
    {"NewGivesFlags5EmbeddedAndStackGive1",
     [] {
         // inner lies within the block that new returned but was not itself allocated, so it must
         // lack the extra 4 that outer carries (5 = 4 + 1, where 1 is kNotInitialized).
         struct Outer : Object {
             Object inner;
         };
         Outer* outer = new Outer;
         EXPECT_EQ(outer->mObjectFlags, 5);
         EXPECT_EQ(outer->inner.mObjectFlags, 1);
         Object local;
         EXPECT_EQ(local.mObjectFlags, 1);
         EXPECT_EQ(local.mID, 0);
         EXPECT_EQ(local.mSortKey, 0);
         delete outer;
         // The mark must not outlast the block, since the allocator may hand out the same address
         // again.
         EXPECT_EQ(gWantHeap, nullptr);
     }},
    {"SerialsStartAt100AndRiseByOne",
     [] {
         EXPECT_EQ(kStartUID, 100);
         // Read afresh rather than assumed to be 100, since earlier cases may have taken serials.
         int next = gObjectUID.load();
         Object a;
         Object b;
         EXPECT_EQ(a.mSerial, next);
         EXPECT_EQ(b.mSerial, next + 1);
         EXPECT_EQ(gObjectUID.load(), next + 2);
     }},
    {"CopyIsANewObjectNotHeapOwned",
     [] {
         Log log;
         Probe* heap = new Probe("h", &log);
         heap->mID = 7;
         heap->mSortKey = 3;
         // Killing the source first shows that the copy drops both the killed flag and the heap
         // flag, while mID 7 and mSortKey 3 carry over.
         heap->Kill();
         Object copy(*heap);
         EXPECT_EQ(copy.mObjectFlags, Object::kNotInitialized);
         EXPECT_EQ(copy.mID, 7);
         EXPECT_EQ(copy.mSortKey, 3);
         EXPECT_NE(copy.mSerial, heap->mSerial);
         delete heap;
     }},
    {"PlacementConstructionIsNotHeapOwned",
     [] {
         alignas(Object) unsigned char buffer[sizeof(Object)];
         Object* o = new (buffer) Object;
         EXPECT_EQ(o->mObjectFlags, Object::kNotInitialized);
         o->~Object();
     }},
    {"OverAlignedObjectsAreHeapOwned",
     [] {
         // An alignment of 64 is above the usual default of new, so the allocation goes through
         // the aligned form of operator new, which has to leave the heap mark too.
         struct alignas(64) Wide : Object {
             char bytes[64];
         };
         Wide* w = new Wide;
         EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
         EXPECT_TRUE(w->IsOnHeap());
         ObjectManager manager;
         manager.Add(w);  // the manager's destructor deletes it
     }},
    {"DefaultOperations",
     [] {
         Object o;
         EXPECT_EQ(o.Query("anything"), 0);
         EXPECT_TRUE(o.CanUpdate());
         EXPECT_TRUE(o.CanDraw());
         o.Kill();
         EXPECT_EQ(o.mObjectFlags, Object::kNotInitialized | Object::kKilled);
     }},
    {"AddTwiceLeavesOneEntry",
     [] {
         Log log;
         Probe a("a", &log);
         ObjectManager manager;
         manager.Add(&a);
         manager += &a;
         manager.Add(nullptr);
         EXPECT_EQ(manager.mCount, 1);
         manager.Remove(&a);
     }},
    {"LongListTakesBackWhatLeftAndNothingTwice",
     [] {
         Log log;
         // A deque keeps its elements in place as it grows at the end, so pointers to them stay
         // valid.
         std::deque<Probe> probes;
         for (int i = 0; i < 40; ++i) probes.emplace_back("p" + std::to_string(i), &log);
         ObjectManager manager;
         std::vector<std::string> order;
         for (Probe& p : probes) {
             manager.Add(&p);
             order.push_back(p.name);
         }
         for (Probe& p : probes) manager.Add(&p);
         EXPECT_EQ(Names(manager), order);

         EXPECT_TRUE(manager.Remove(&probes[3]));
         manager.Add(&probes[3]);
         probes[5].Kill();
         manager.Cleanup();  // to the kill list
         EXPECT_EQ(manager.mCount, 39);
         // Insert has to take p5 back out of the kill list, or it would be listed and awaiting
         // deletion at once. The repeated call must not list it twice.
         manager.Insert(&probes[5], 0);
         manager.Insert(&probes[5], 0);
         // Index 5 goes before index 3 so that the first erase doesn't shift the second position.
         // The result is p5, p0, p1, p2, p4, p6 up to p39, p3.
         order.erase(order.begin() + 5);
         order.erase(order.begin() + 3);
         order.push_back("p3");
         order.insert(order.begin(), "p5");
         EXPECT_EQ(Names(manager), order);
         EXPECT_TRUE(manager.Remove(&probes[5]));  // out of both lists
         EXPECT_EQ(manager.mKillList[0].mCount + manager.mKillList[1].mCount, 0);
         order.erase(order.begin());

         // Keys fall from 40 for p0 to 1 for p39, so ascending order is the reverse of the index.
         // None is 0, a key that Sort places differently.
         for (int i = 0; i < 40; ++i) probes[static_cast<size_t>(i)].mSortKey = 40 - i;
         manager.Sort();
         // Just p5 is absent; Add appends it without regard to its key of 35, which is why it is
         // expected last.
         for (Probe& p : probes) manager.Add(&p);
         std::vector<std::string> sorted;
         for (int i = 39; i >= 0; --i)
             if (i != 5) sorted.push_back("p" + std::to_string(i));
         sorted.push_back("p5");
         EXPECT_EQ(Names(manager), sorted);

         // Free empties the list without deleting these probes, as the deque owns them. Adding
         // them again shows that no record of earlier membership remains.
         manager.Free();
         for (int i = 39; i >= 0; --i) manager.Add(&probes[static_cast<size_t>(i)]);
         for (Probe& p : probes) manager.Add(&p);
         std::vector<std::string> reversed;
         for (int i = 39; i >= 0; --i) reversed.push_back("p" + std::to_string(i));
         EXPECT_EQ(Names(manager), reversed);
         while (manager.mCount) manager.Remove(0);
     }},
    {"LongKillListDestroysInOrderAndSparesWhatLeftIt",
     [] {
         // This destructor body runs before the one of Probe, so the hook acts before the object's
         // own dtor entry is logged and while the destroy walk is still under way.
         struct Hooked : Probe {
             using Probe::Probe;
             std::function<void()> onDestroy;
             ~Hooked() override {
                 if (onDestroy) onDestroy();
             }
         };
         Log log;
         ObjectManager manager;
         std::vector<Hooked*> made;
         for (int i = 0; i < 40; ++i) {
             made.push_back(new Hooked("h" + std::to_string(i), &log));
             // Goes straight to the kill list, without a Kill or a place in the main list. No
             // application is installed, so parity is 0 and list 0 receives all 40.
             manager.MoveObjectToKillList(made.back());
         }
         Hooked* spared = made[10];
         Hooked* late = new Hooked("late", &log);
         // h3 is destroyed before h10 is reached, so taking h10 out must keep it from being
         // deleted.
         made[3]->onDestroy = [&manager, spared] { manager.Remove(spared); };
         // The walk has to pick up an entry added while it runs: late is destroyed by the same
         // call, after h39.
         made[5]->onDestroy = [&manager, late] { manager.MoveObjectToKillList(late); };
         made[7]->onDestroy = [&manager] { manager.Remove(static_cast<Object*>(nullptr)); };
         ASSERT_EQ(manager.mKillList[0].mCount, 40);
         manager.DestroyListOfObjects(manager.mKillList[0]);
         Log expected;
         for (int i = 0; i < 40; ++i)
             if (i != 10) expected.push_back("h" + std::to_string(i) + ".dtor");
         expected.push_back("late.dtor");
         EXPECT_EQ(log, expected);
         EXPECT_EQ(manager.mKillList[0].mCount, 0);
         EXPECT_FALSE(manager.mKillList[0].mAllowNull);
         // Once out of the lists the object belongs to the caller, who has to delete it.
         delete spared;
     }},
    {"RunsOfKilledObjectsLeaveInOrder",
     [] {
         Log log;
         std::deque<Probe> probes;
         for (int i = 0; i < 40; ++i) probes.emplace_back("p" + std::to_string(i), &log);
         ObjectManager manager;
         for (Probe& p : probes) manager.Add(&p);
         std::vector<std::string> alive;
         std::vector<void*> killed;
         for (int i = 0; i < 40; ++i) {
             Probe& p = probes[static_cast<size_t>(i)];
             // Two runs of ten and a single one, 21 objects in all, cover a run in the middle, one
             // of length one and one at the end.
             if ((i >= 5 && i < 15) || i == 20 || i >= 30) {
                 p.Kill();
                 killed.push_back(&p);
             } else {
                 alive.push_back(p.name);
             }
         }
         manager.mKillList[1].Add(&probes[7]);  // taken out of the other list too
         manager.Update();
         EXPECT_EQ(Names(manager), alive);
         std::vector<void*> listed(manager.mKillList[0].mItems,
                                   manager.mKillList[0].mItems + manager.mKillList[0].mCount);
         EXPECT_EQ(listed, killed);
         EXPECT_EQ(manager.mKillList[1].mCount, 0);
         for (Probe& p : probes) manager.Add(&p);  // only the killed ones come back, at the end
         std::vector<std::string> back = alive;
         for (void* k : killed) back.push_back(static_cast<Probe*>(k)->name);
         EXPECT_EQ(Names(manager), back);
         while (manager.mCount) manager.Remove(0);
     }},
    {"KilledInUpdate10DestroyedAtStartOfUpdate12",
     [] {
         FakeApp app;
         app.count = 9;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* killer = new Probe("killer", &log);
         Probe* victim = new Probe("victim", &log);
         Probe* last = new Probe("last", &log);
         manager.Add(killer);
         manager.Add(victim);
         manager.Add(last);
         // killer stands before victim, so the walk reaches victim already killed: it is moved at
         // once and gets no Update.
         killer->onUpdate = [victim](Probe&) { victim->Kill(); };
         AppUpdate(app, manager);  // update 10: killed and moved in the same walk
         // The hook holds a raw pointer to victim, which update 12 deletes; clearing it keeps
         // killer from touching freed memory.
         killer->onUpdate = nullptr;
         EXPECT_EQ(Names(manager), (std::vector<std::string>{"killer", "last"}));
         EXPECT_EQ(manager.mKillList[0].mCount, 1);
         EXPECT_EQ(manager.mKillList[0][0], static_cast<void*>(victim));
         EXPECT_FALSE(Has(log, "victim.update"));

         log.clear();
         AppUpdate(app, manager);  // update 11: still allocated
         EXPECT_FALSE(Has(log, "victim.dtor"));
         EXPECT_EQ(manager.mKillList[0].mCount, 1);

         log.clear();
         AppUpdate(app, manager);  // update 12: deleted before anyone updates
         ASSERT_FALSE(log.empty());
         EXPECT_EQ(log.front(), "victim.dtor");
         EXPECT_LT(IndexOf(log, "victim.dtor"), IndexOf(log, "killer.update"));
         EXPECT_EQ(manager.mKillList[0].mCount, 0);
     }},
    {"VictimBeforeKillerStaysUndrawnUntilNextUpdate",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* victim = new Probe("victim", &log);
         Probe* killer = new Probe("killer", &log);
         // victim is walked first, so when killer kills it in update 2 its turn is over and it
         // remains in the list until update 3.
         manager.Add(victim);
         manager.Add(killer);
         AppUpdate(app, manager);  // update 1: both initialised
         killer->onUpdate = [victim](Probe&) { victim->Kill(); };
         AppUpdate(app, manager);  // update 2: victim killed after its update
         killer->onUpdate = nullptr;
         EXPECT_EQ(Names(manager), (std::vector<std::string>{"victim", "killer"}));
         log.clear();
         manager.Draw();
         // Draw has to skip the killed object by itself, because it is still listed. Update 1 was
         // needed so that killer counts as initialised and gets drawn.
         EXPECT_EQ(log, (Log{"killer.draw"}));
         log.clear();
         AppUpdate(app, manager);  // update 3 moves it to kill list 1
         EXPECT_EQ(Names(manager), (std::vector<std::string>{"killer"}));
         EXPECT_EQ(manager.mKillList[1].mCount, 1);
         EXPECT_EQ(log, (Log{"killer.update"}));
         AppUpdate(app, manager);  // 4
         EXPECT_FALSE(Has(log, "victim.dtor"));
         AppUpdate(app, manager);  // 5 deletes it
         EXPECT_TRUE(Has(log, "victim.dtor"));
     }},
    {"RemoveFromKillListMeansNeverDeleted",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* p = new Probe("p", &log);
         manager.Add(p);
         p->Kill();
         AppUpdate(app, manager);
         ASSERT_EQ(manager.mKillList[1].mCount, 1);
         // True reports that the object was found, here in the kill list; a second call finds
         // nothing and gives false. Ownership passes to the case.
         EXPECT_TRUE(manager.Remove(p));
         EXPECT_FALSE(manager.Remove(p));
         // Four updates visit both parities twice, so a leftover entry in either list would be
         // destroyed by now.
         for (int i = 0; i < 4; ++i) AppUpdate(app, manager);
         manager.Free();
         EXPECT_FALSE(Has(log, "p.dtor"));
         delete p;
     }},
    {"FreeDeletesHeapObjectsOnly",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         Probe onStack("stack", &log);
         Probe killedStack("killedStack", &log);
         ObjectManager manager;
         manager.Add(new Probe("k0", &log));
         manager.Add(new Probe("k1", &log));
         manager.Add(new Probe("alive", &log));
         manager.Add(&onStack);
         manager.Add(&killedStack);
         manager[0]->Kill();
         killedStack.Kill();
         AppUpdate(app, manager);  // count 1: k0 and killedStack to kill list 1
         manager[0]->Kill();       // k1
         AppUpdate(app, manager);  // count 2: k1 to kill list 0
         ASSERT_EQ(manager.mKillList[0].mCount, 1);
         ASSERT_EQ(manager.mKillList[1].mCount, 2);
         log.clear();
         manager.Free();
         // Free works through kill list 0, kill list 1 and then the main list. The two stack
         // probes leave the lists with no destructor call.
         EXPECT_EQ(log, (Log{"k1.dtor", "k0.dtor", "alive.dtor"}));
         EXPECT_EQ(manager.mCount, 0);
         EXPECT_EQ(manager.mKillList[0].mCount + manager.mKillList[1].mCount, 0);
     }},
    {"SortKeys05304Gives34050",
     [] {
         Log log;
         Probe objects[5] = {{"a", &log}, {"b", &log}, {"c", &log}, {"d", &log}, {"e", &log}};
         // A key of 0 isn't sorted as the smallest number: 3, 4 and 5 come out ascending, while a
         // (0) lands between e (4) and b (5), and d (0) comes last.
         const int keys[5] = {0, 5, 3, 0, 4};
         ObjectManager manager;
         for (int i = 0; i < 5; ++i) {
             objects[i].mSortKey = keys[i];
             manager.Add(&objects[i]);
         }
         manager.Sort();
         std::vector<int> sorted;
         for (int i = 0; i < manager.mCount; ++i) sorted.push_back(manager[i]->mSortKey);
         EXPECT_EQ(sorted, (std::vector<int>{3, 4, 0, 5, 0}));
         EXPECT_EQ(Names(manager), (std::vector<std::string>{"c", "e", "a", "b", "d"}));
         EXPECT_TRUE(manager.mUnique);
         while (manager.mCount) manager.Remove(0);
     }},
    {"SortKeepsEqualKeysInOrder",
     [] {
         Log log;
         Probe objects[6] = {{"a", &log}, {"b", &log}, {"c", &log}, {"d", &log}, {"e", &log}, {"f", &log}};
         // Equal keys show stability: b and e (1) keep their order, as do a and c (2). The -3
         // comes first, whereas 0 again doesn't take its numeric place and ends up behind 2.
         const int keys[6] = {2, 1, 2, 0, 1, -3};
         ObjectManager manager;
         for (int i = 0; i < 6; ++i) {
             objects[i].mSortKey = keys[i];
             manager.Add(&objects[i]);
         }
         manager.Sort();
         EXPECT_EQ(Names(manager), (std::vector<std::string>{"f", "b", "e", "a", "c", "d"}));
         while (manager.mCount) manager.Remove(0);
     }},
    {"InitializeOnceJustBeforeFirstUpdate",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* a = new Probe("a", &log);
         manager.Add(a);
         manager.Draw();
         EXPECT_TRUE(log.empty());
         AppUpdate(app, manager);
         AppUpdate(app, manager);
         EXPECT_EQ(log, (Log{"a.init", "a.update", "a.update"}));
         EXPECT_TRUE(a->IsInitialized());
     }},
    {"ObjectAddedDuringWalkRunsInSameWalk",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* spawner = new Probe("spawner", &log);
         spawner->onUpdate = [&manager, &log](Probe& self) {
             // The child is appended behind the walk's position, so the walk must notice that the
             // list has grown. It is initialised and updated in the same step.
             manager.Add(new Probe("child", &log));
             self.onUpdate = nullptr;
         };
         manager.Add(spawner);
         AppUpdate(app, manager);
         EXPECT_EQ(log, (Log{"spawner.init", "spawner.update", "child.init", "child.update"}));
     }},
    {"SubclassClearingFlagIsNeverInitialized",
     [] {
         struct Ready : Probe {
             // The base constructors have run by then, so clearing the flag here sticks. With it
             // gone, Draw works before the first update and Initialize isn't called.
             Ready(Log* l) : Probe("ready", l) { mObjectFlags &= ~Object::kNotInitialized; }
         };
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         manager.Add(new Ready(&log));
         manager.Draw();
         AppUpdate(app, manager);
         EXPECT_EQ(log, (Log{"ready.draw", "ready.update"}));
     }},
    {"KillDuringInitializeStillUpdatesThatStep",
     [] {
         struct Quitter : Probe {
             using Probe::Probe;
             void Initialize() override {
                 Probe::Initialize();
                 // The killed state is examined before Initialize, so Update still follows in this
                 // step; the next walk takes the object out.
                 Kill();
             }
         };
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         manager.Add(new Quitter("q", &log));
         AppUpdate(app, manager);
         EXPECT_EQ(log, (Log{"q.init", "q.update"}));
         AppUpdate(app, manager);
         EXPECT_EQ(manager.mCount, 0);
     }},
    {"ParityIsReReadDuringTheWalk",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* bumper = new Probe("bumper", &log);
         Probe* victim = new Probe("victim", &log);
         manager.Add(bumper);
         manager.Add(victim);
         app.count = 2;
         manager.Update();
         victim->Kill();
         bumper->onUpdate = [&app](Probe&) { ++app.count; };  // 4 -> 5 mid-walk
         app.count = 4;
         // The walk starts at count 4, but bumper raises it to 5 before victim is reached. The
         // move goes by the parity of that moment, so victim lands in list 1 and not in list 0.
         manager.Update();
         EXPECT_EQ(manager.mKillList[0].mCount, 0);
         EXPECT_EQ(manager.mKillList[1].mCount, 1);
     }},
    {"WithoutApplicationParityIsZero",
     [] {
         ASSERT_FALSE(Host().HasApp());
         EXPECT_EQ(ObjectManager::Parity(), 0);
         Log log;
         ObjectManager manager;
         Probe* p = new Probe("p", &log);
         manager.Add(p);
         manager.Update();
         p->Kill();
         manager.Update();
         // Parity doesn't alternate without an application, so the object is kept for one update
         // step rather than two.
         EXPECT_EQ(manager.mKillList[0].mCount, 1);
         manager.Update();  // same parity: deleted at the start of this walk
         EXPECT_TRUE(Has(log, "p.dtor"));
     }},
    {"WrappedNegativeCountStillPicksAList",
     [] {
         FakeApp app;
         // In C++ -3 % 2 is -1, which can't index the two kill lists; Parity has to give 1 here.
         app.count = -3;
         ScopedHost scoped(&app);
         EXPECT_EQ(ObjectManager::Parity(), 1);
         app.count = -4;
         EXPECT_EQ(ObjectManager::Parity(), 0);
     }},
    {"ConditionalWalks",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* idle = new Probe("idle", &log);
         Probe* busy = new Probe("busy", &log);
         Probe* doomed = new Probe("doomed", &log);
         idle->updatable = false;
         doomed->updatable = false;
         manager.Add(idle);
         manager.Add(busy);
         manager.Add(doomed);
         // doomed refuses updates and is killed, so it shows that the move to the kill list
         // doesn't depend on CanUpdate.
         doomed->Kill();
         ++app.count;
         manager.UpdateConditionally();
         EXPECT_EQ(log, (Log{"busy.init", "busy.update"}));
         EXPECT_FALSE(idle->IsInitialized());
         EXPECT_EQ(manager.mKillList[1].mCount, 1);  // killed ones still move
         busy->drawable = false;
         idle->updatable = true;
         // This walk initialises idle, without which idle wouldn't be drawn below.
         manager.UpdateConditionally();
         log.clear();
         manager.DrawConditionally();
         EXPECT_EQ(log, (Log{"idle.draw"}));
         log.clear();
         manager.Draw();
         EXPECT_EQ(log, (Log{"idle.draw", "busy.draw"}));
         // The pointer must be cleared after a walk, or it would go on naming an object that may
         // be deleted.
         EXPECT_EQ(manager.mCurrentObject, nullptr);
     }},
    {"NotifySkipsKilledOnly",
     [] {
         Log log;
         Probe fresh("fresh", &log);
         Probe killed("killed", &log);
         killed.Kill();
         ObjectManager manager;
         manager.Add(&fresh);
         manager.Add(&killed);
         manager.Notify(nullptr);
         // fresh has had no update, so Notify, unlike Draw, doesn't require initialization.
         EXPECT_EQ(log, (Log{"fresh.notify"}));
         manager.Remove(&fresh);
         manager.Remove(&killed);
     }},
    {"HouseKeepingMoveAndCleanup",
     [] {
         FakeApp app;
         app.count = 6;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* a = new Probe("a", &log);
         Probe* b = new Probe("b", &log);
         Probe* c = new Probe("c", &log);
         manager.Add(a);
         manager.Add(b);
         manager.Add(c);
         manager.MoveObjectToKillList(a);
         EXPECT_EQ(Names(manager), (std::vector<std::string>{"b", "c"}));
         EXPECT_EQ(manager.mKillList[0].mCount, 1);
         b->Kill();
         c->Kill();
         app.count = 7;
         manager.Cleanup();
         EXPECT_EQ(manager.mCount, 0);
         EXPECT_EQ(manager.mKillList[1].mCount, 2);
         // Cleanup moves without destroying; deletion is left to HouseKeeping, which empties the
         // list of the current parity: count 7 takes list 1, count 8 takes list 0.
         EXPECT_TRUE(log.empty());
         manager.HouseKeeping();  // parity 1
         EXPECT_EQ(log, (Log{"b.dtor", "c.dtor"}));
         app.count = 8;
         manager.HouseKeeping();
         EXPECT_EQ(log, (Log{"b.dtor", "c.dtor", "a.dtor"}));
     }},
    {"CountIDIncludesKilled",
     [] {
         Log log;
         Probe a("a", &log), b("b", &log), c("c", &log);
         a.mID = 4;
         b.mID = 4;
         c.mID = 1;
         b.Kill();
         ObjectManager manager;
         manager.Add(&a);
         manager.Add(&b);
         manager.Add(&c);
         EXPECT_EQ(manager.CountID(4), 2);
         EXPECT_EQ(manager.CountID(1), 1);
         EXPECT_EQ(manager.CountID(0), 0);
         manager.Free();  // none is heap-owned: nothing deleted
         EXPECT_TRUE(log.empty());
     }},
    {"GapsLeftBySetAreSkipped",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* a = new Probe("a", &log);
         manager.Set(a, 2);  // slots 0 and 1 stay null
         ASSERT_EQ(manager.mCount, 3);
         AppUpdate(app, manager);
         manager.Draw();
         manager.DrawConditionally();
         manager.Notify(nullptr);
         manager.Sort();
         EXPECT_EQ(log, (Log{"a.init", "a.update", "a.draw", "a.draw", "a.notify"}));
         EXPECT_EQ(manager.mCount, 1);  // Sort re-adds only the Objects
         manager.Set(a, 3);             // refused: a unique list already holds a
         EXPECT_EQ(manager.mCount, 1);
         Probe* b = new Probe("b", &log);
         manager.Set(b, 3);  // slots 1 and 2 stay null
         a->Kill();
         manager.Cleanup();  // a leaves; the gaps move to the front
         EXPECT_EQ(manager.mCount, 3);
         EXPECT_EQ(manager[0], nullptr);
         // b has the default ID 0 and counts once; the two null slots must not count as ID 0.
         EXPECT_EQ(manager.CountID(0), 1);
         manager.Free();
         EXPECT_EQ(manager.mCount, 0);
         EXPECT_TRUE(Has(log, "a.dtor"));
         EXPECT_TRUE(Has(log, "b.dtor"));
     }},
    {"DestructorDeletesEveryHeapObject",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         {
             // The inner scope ends the manager before the log is checked. a waits in kill list 1
             // and b in the main list, so a is deleted first.
             ObjectManager manager;
             manager.Add(new Probe("a", &log));
             manager.Add(new Probe("b", &log));
             manager[0]->Kill();
             AppUpdate(app, manager);
         }
         EXPECT_EQ(log, (Log{"b.init", "b.update", "a.dtor", "b.dtor"}));
     }},
    {"DestructorThatRemovesAWaitingObjectSparesIt",
     [] {
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         ObjectManager manager;
         Probe* spared = new Probe("spared", &log);
         struct Rescuer : Probe {
             ObjectManager* manager;
             Object* other;
             Rescuer(Log* l, ObjectManager* m, Object* o) : Probe("rescuer", l), manager(m), other(o) {}
             // Runs before ~Probe, while the manager is destroying kill list 1 and spared is the
             // next entry.
             ~Rescuer() override { manager->Remove(other); }
         };
         manager.Add(new Rescuer(&log, &manager, spared));
         manager.Add(spared);
         manager[0]->Kill();
         manager[1]->Kill();
         AppUpdate(app, manager);  // both to kill list 1
         ASSERT_EQ(manager.mKillList[1].mCount, 2);
         AppUpdate(app, manager);
         AppUpdate(app, manager);  // kill list 1 destroyed: the rescuer takes the other out first
         EXPECT_TRUE(Has(log, "rescuer.dtor"));
         EXPECT_FALSE(Has(log, "spared.dtor"));
         EXPECT_EQ(manager.mKillList[1].mCount, 0);
         delete spared;
     }},
    {"OverriddenDestroyObjectIsUsed",
     [] {
         struct Counting : ObjectManager {
             int destroyed = 0;
             void DestroyObject(Object* o) override {
                 ++destroyed;
                 ObjectManager::DestroyObject(o);
             }
             // Calls Free here because, once the base destructor runs, virtual calls no longer
             // reach this override.
             ~Counting() override { Free(); }
         };
         FakeApp app;
         ScopedHost scoped(&app);
         Log log;
         int* seen = nullptr;
         {
             Counting manager;
             seen = &manager.destroyed;
             manager.Add(new Probe("a", &log));
             manager.Add(new Probe("b", &log));
             manager[0]->Kill();
             AppUpdate(app, manager);
             AppUpdate(app, manager);
             AppUpdate(app, manager);
             EXPECT_EQ(manager.destroyed, 1);
             manager.Free();
             EXPECT_EQ(manager.destroyed, 2);
         }
         (void)seen;
         EXPECT_EQ(log.back(), "b.dtor");
     }},
};

class ObjectEdgeCases : public ::testing::TestWithParam<ObjectCase> {};
TEST_P(ObjectEdgeCases, Hold) { GetParam().run(); }
INSTANTIATE_TEST_SUITE_P(Object, ObjectEdgeCases, ::testing::ValuesIn(kObjectCases),
                         [](const ::testing::TestParamInfo<ObjectCase>& info) { return std::string(info.param.name); });

TEST(Object, HeapMarkIsPerThread) {
    Log log;
    // Kept alive through the test so that this thread's mark names it; the other threads'
    // allocations must leave that mark as it is.
    Probe* mine = new Probe("mine", &log);
    void* before = gWantHeap;
    ASSERT_EQ(before, static_cast<void*>(mine));

    // Each thread writes its own 200 slots, t * 200 up to t * 200 + 199, so no lock is needed;
    // thread 2 fills 400 to 599.
    std::vector<int> serials(4 * 200);
    std::vector<std::thread> threads;
    // A plain array rather than std::vector<bool>, whose packed bits can't be written from several
    // threads at once.
    bool heapOk[4] = {};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &serials, &heapOk] {
            EXPECT_EQ(gWantHeap, nullptr);  // a fresh thread has its own mark
            bool ok = true;
            for (int i = 0; i < 200; ++i) {
                Object* o = new Object;
                ok = ok && o->IsOnHeap() && gWantHeap == o;
                serials[t * 200 + i] = o->mSerial;
                delete o;
                ok = ok && gWantHeap == nullptr;
            }
            heapOk[t] = ok;
        });
    }
    for (auto& th : threads) th.join();
    for (bool ok : heapOk) EXPECT_TRUE(ok);
    EXPECT_EQ(gWantHeap, before);
    // A set drops repeats, so equal sizes mean that all 800 serials differ, even though four
    // threads drew them at the same time.
    EXPECT_EQ(std::set<int>(serials.begin(), serials.end()).size(), serials.size());
    delete mine;
}

}  // namespace
