// Message-map lookup: the own table before the base chain, the first match
// winning, identifier ranges at their edges, notification codes, the end
// marker, and that the framework's own tables leave the program's control
// identifiers alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework.h"
#include "tests/unit/framework_test_support.h"

namespace {

// Two small classes with deliberately overlapping message maps are driven through OnCmdMsg, and
// their handlers append a name to this shared list, so a test can tell which handler ran, for
// which identifier and how often. The list outlives a single test and has to be cleared before a
// dispatch whose record is compared. The later tests go below OnCmdMsg: one searches a hand-built
// map directly, another walks the framework classes' own tables from the most derived map to the
// root.
std::vector<std::string> calls;

class Base : public CCmdTarget {
public:
    void OnBaseA() { calls.push_back("Base::A"); }
    void OnBaseShared() { calls.push_back("Base::shared"); }
    void OnRange(UINT id) { calls.push_back("Base::range " + std::to_string(id)); }
    void OnEditChange() { calls.push_back("Base::edit change"); }
    DECLARE_MESSAGE_MAP()
};

// A plain command entry matches code 0, so 10 with EN_CHANGE finds nothing, while 30 is reached
// with EN_CHANGE and not with code 0. Derived maps 20 again but not 10, which gives one case of
// hiding and one of falling through to the base.
BEGIN_MESSAGE_MAP(Base, CCmdTarget)
    ON_COMMAND(10, &Base::OnBaseA)
    ON_COMMAND(20, &Base::OnBaseShared)
    ON_COMMAND_RANGE(100, 199, &Base::OnRange)
    ON_CONTROL(EN_CHANGE, 30, &Base::OnEditChange)
END_MESSAGE_MAP()

class Derived : public Base {
public:
    void OnDerivedShared() { calls.push_back("Derived::shared"); }
    void OnFirst() { calls.push_back("Derived::first"); }
    void OnSecond() { calls.push_back("Derived::second"); }
    void OnDerivedRange(UINT id) { calls.push_back("Derived::range " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

// The order of the entries matters: 40 is listed twice and the first entry has to win. The range
// 150..150 lies inside the base's 100..199, so 150 shows that the own table is searched first. The
// entry for 50 names a Base member, since a table may hold handlers its class inherits.
BEGIN_MESSAGE_MAP(Derived, Base)
    ON_COMMAND(20, &Derived::OnDerivedShared)
    ON_COMMAND(40, &Derived::OnFirst)
    ON_COMMAND(40, &Derived::OnSecond)
    ON_COMMAND_RANGE(150, 150, &Derived::OnDerivedRange)
    ON_BN_CLICKED(50, &Base::OnBaseA)
END_MESSAGE_MAP()

TEST(MessageMap, RoutesACommandToTheFirstMatchOfTheOwnTableThenTheBaseChain)
{
    struct Case {
        const char* name;
        UINT id;
        int code;
        const char* handler; // null: nothing matches
    } const cases[] = {
        {"own table, first of two matches", 40, 0, "Derived::first"},
        {"base chain", 10, 0, "Base::A"},
        {"own entry hides the base's", 20, 0, "Derived::shared"},
        {"base class handler in own table", 50, BN_CLICKED, "Base::A"},
        {"own one-id range before the base's range", 150, 0, "Derived::range 150"},
        {"range, first id", 100, 0, "Base::range 100"},
        {"range, last id", 199, 0, "Base::range 199"},
        {"range, one past the last id", 200, 0, nullptr},
        {"range, one before the first id", 99, 0, nullptr},
        {"notification code must match", 30, 0, nullptr},
        {"notification with its code", 30, EN_CHANGE, "Base::edit change"},
        {"plain command with another code", 10, EN_CHANGE, nullptr},
        {"unmapped identifier", 11, 0, nullptr},
    };
    Derived target;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Left uncleared, the previous case's record would make the exact comparisons below fail.
        calls.clear();
        BOOL handled = target.OnCmdMsg(c.id, c.code);
        EXPECT_EQ(handled, c.handler ? TRUE : FALSE);
        if (c.handler)
            EXPECT_EQ(calls, std::vector<std::string>{c.handler}); // exactly once
        else
            EXPECT_TRUE(calls.empty());
    }
}

TEST(MessageMap, EachClassSeesOnlyItsOwnTableAndItsBases)
{
    Base base;
    calls.clear();
    EXPECT_FALSE(base.OnCmdMsg(40, 0)); // the derived class's entry
    EXPECT_TRUE(base.OnCmdMsg(20, 0));
    EXPECT_EQ(calls, std::vector<std::string>{"Base::shared"});
    // The accessor is virtual: a Derived seen as a CCmdTarget uses its own map.
    Derived derived;
    CCmdTarget& as_root = derived;
    EXPECT_EQ(as_root.GetMessageMap(), Derived::GetThisMessageMap());
    // Maps are linked through an accessor function, not a data pointer, hence the call on
    // base_map. At the root the accessor itself is null, and that ends the chain.
    EXPECT_EQ(Derived::GetThisMessageMap()->base_map(), Base::GetThisMessageMap());
    EXPECT_EQ(CCmdTarget::GetThisMessageMap()->base_map, nullptr);
}

TEST(MessageMap, TheEndMarkerStopsTheWalkOfATable)
{
    // A null member pointer is enough, because the search returns the entry and the test never
    // calls its handler.
    void (CCmdTarget::*none)() = nullptr;
    // The entry after the marker would match identifier 2 if the walk went on, so the null result
    // for 2 shows that the marker, not the array's length, ends the search.
    static const corda::MessageMapEntry entries[] = {
        {WM_COMMAND, 0, 1, 1, corda::SignatureKind::no_args, corda::MessageHandler(none)},
        {0, 0, 0, 0, corda::SignatureKind::end, corda::MessageHandler()},
        {WM_COMMAND, 0, 2, 2, corda::SignatureKind::no_args, corda::MessageHandler(none)},
    };
    static const corda::MessageMap map = {nullptr, entries};
    EXPECT_EQ(corda::find_message_entry(&map, WM_COMMAND, 0, 1), &entries[0]);
    EXPECT_EQ(corda::find_message_entry(&map, WM_COMMAND, 0, 2), nullptr);
    EXPECT_EQ(corda::find_message_entry(nullptr, WM_COMMAND, 0, 1), nullptr);
}

TEST(MessageMap, FrameworkTablesHoldNoEntryForTheProgramsControls)
{
    struct Table {
        const char* name;
        const corda::MessageMap* map;
    } const tables[] = {
        {"CCmdTarget", CCmdTarget::GetThisMessageMap()}, {"CWnd", CWnd::GetThisMessageMap()},
        {"CFrameWnd", CFrameWnd::GetThisMessageMap()},   {"CWinApp", CWinApp::GetThisMessageMap()},
        {"CEdit", CEdit::GetThisMessageMap()},           {"CStatic", CStatic::GetThisMessageMap()},
        {"CButton", CButton::GetThisMessageMap()},
    };
    for (Table const& t : tables) {
        SCOPED_TRACE(t.name);
        int entries = 0;
        for (const corda::MessageMap* m = t.map; m; m = m->base_map ? m->base_map() : nullptr) {
            for (const corda::MessageMapEntry* e = m->entries;
                 e->signature != corda::SignatureKind::end; ++e) {
                ++entries;
                // Two closed ranges overlap exactly when each starts no later than the other ends.
                // Against 1000..1002, an entry for 990..1000 overlaps and one for 1003..1010 does
                // not.
                bool overlaps = e->first_id <= 1002 && e->last_id >= 1000;
                EXPECT_FALSE(overlaps) << "message 0x" << std::hex << e->message << " ids "
                                       << std::dec << e->first_id << ".." << e->last_id;
                EXPECT_NE(e->message, WM_COMMAND) << "the framework maps no commands of its own";
            }
        }
        EXPECT_LT(entries, 10); // a sanity bound: the walk ended
    }
}

} // namespace
