// Members as scripts see them, the member table's lookups, and renaming.
#include <gtest/gtest.h>

#include "CastTestSupport.h"
#include "cast/BitmapMember.h"
#include "cast/EmptyMember.h"
#include "cast/ScriptMember.h"
#include "cast/SoundMember.h"
#include "cast/TextMember.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using values::Datum;
using values::String;
namespace sym = values::sym;

// Checks how the member table finds members by number and castLib or by name, what it returns when
// nothing matches, and which properties members show to scripts. The fixture fills the table of a
// FakeHost with bitmap members made by this helper, which varies number, castLib and name and
// keeps the rest fixed. Lookups are judged by object identity, so a copy would not pass for the
// table's own member. Renaming and modifying go through setProp and are checked in the name table
// or in the host's list of changes. Script, sound, text and empty members are also built directly,
// without being entered.
Datum bitmap(int32_t number, int32_t castLib, const char* name) {
    return Datum(new BitmapMember(number, castLib, 4, 4, 16, 2, 2, false, 1, name, "", 4, 10, 10, 0, 0, false),
                 values::adoptRef);
}

// Casts without a check, so the value must hold a symbol.
int32_t symbolId(const Datum& value) { return static_cast<values::SymbolObject*>(value.object())->id(); }
// Gives the form toString makes, in which a string value keeps its quotes: Alpha comes back as
// "Alpha" with the quote marks.
std::string text(const Datum& value) { return std::string(value.toString().view()); }

// Where a lookup must land: a member of the table (by number and castLib),
// a new empty member, or void.
struct Expect {
    enum Kind { TableMember, NewEmpty, Void } kind;
    // The defaults let a row name just the number when castLib 1 is meant; for Void neither field
    // is read.
    int32_t number = 0;
    int32_t castLib = 1;
};

class MemberTableTest : public ::testing::Test {
  protected:
    // The symbols are registered before the first member is made. Number 3 exists in castLib 1 and
    // in castLib 2, so a lookup that ignored the castLib would be noticed, and one member has an
    // empty name.
    void SetUp() override {
        values::symbolTable().registerBuiltinSymbols();
        for (const Datum& m : {bitmap(1, 1, "Alpha"), bitmap(2, 1, "beta"), bitmap(3, 1, ""), bitmap(3, 2, "other")})
            ASSERT_TRUE(host_.table.addMember(m));
    }
    void TearDown() override { values::symbolTable().clear(); }

    // Uses ASSERT inside a helper, which leaves the helper but not the calling test, so the
    // remaining cases still run.
    void check(const Datum& found, const Expect& expect) {
        switch (expect.kind) {
        case Expect::Void:
            EXPECT_TRUE(found.isVoid());
            return;
        case Expect::TableMember:
            ASSERT_NE(memberOf(found), nullptr);
            // Compares object addresses: the lookup must hand out the table's own member, not an
            // equal one.
            EXPECT_EQ(found.object(), host_.table.findMember(expect.number, expect.castLib).object());
            return;
        case Expect::NewEmpty: {
            Member* m = memberOf(found);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->memberType(), sym::kEmpty);
            EXPECT_EQ(m->number(), expect.number);
            EXPECT_EQ(m->castLib(), expect.castLib);
            // Looking the number up again must not give this object, which shows that a failed
            // lookup enters nothing in the table.
            EXPECT_TRUE(host_.table.findMember(expect.number, expect.castLib).object() != found.object());
            return;
        }
        }
    }

    FakeHost host_;
};

// A number that is not found yields an empty member with that number, whereas an unknown name, a
// symbol or void yields number -1. Floats are rounded, so 2.6 finds member 3, and names ignore
// letter case.
TEST_F(MemberTableTest, LookupsWithOneArgument) {
    const Datum sprite2(new FakeSpriteRef(2), values::adoptRef);
    const Datum sprite9(new FakeSpriteRef(9), values::adoptRef);
    // Passing a member itself must give back the same object.
    const Datum three = host_.table.findMember(3, 1);
    struct Case {
        const char* name;
        Datum x;
        Expect expect;
    };
    const Case cases[] = {
        {"number", Datum(2), {Expect::TableMember, 2}},
        {"float rounds", Datum(2.6), {Expect::TableMember, 3}},
        {"unknown number", Datum(5), {Expect::NewEmpty, 5}},
        {"name in other letter case", Datum("ALPHA"), {Expect::TableMember, 1}},
        {"unknown name", Datum("gamma"), {Expect::NewEmpty, -1}},
        {"sprite reference", sprite2, {Expect::TableMember, 2}},
        {"sprite reference without a member", sprite9, {Expect::NewEmpty, 9}},
        {"member", three, {Expect::TableMember, 3}},
        {"symbol", values::symbolValue(sym::kBitmap), {Expect::NewEmpty, -1}},
        {"void", Datum(), {Expect::NewEmpty, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(host_.table.member(c.x), c.expect);
    }
}

// The castLib matters for numbers but not for names: "BETA" with castLib 2 still finds member 2 of
// castLib 1. With a castLib given by name, an unknown number is lost and becomes -1, where a
// numeric castLib keeps it. A void castLib gives void even though member 1 exists.
TEST_F(MemberTableTest, LookupsWithACastLib) {
    struct Case {
        const char* name;
        Datum x, castLib;
        Expect expect;
    };
    const Case cases[] = {
        {"number of castLib 2", Datum(3), Datum(2), {Expect::TableMember, 3, 2}},
        {"number of castLib 1.0", Datum(3), Datum(1.0), {Expect::TableMember, 3, 1}},
        {"unknown number keeps its castLib", Datum(7), Datum(2), {Expect::NewEmpty, 7, 2}},
        {"name with a number castLib", Datum("BETA"), Datum(2), {Expect::TableMember, 2}},
        {"unknown name", Datum("nothing"), Datum(1), {Expect::NewEmpty, -1}},
        {"symbol with a number castLib", values::symbolValue(sym::kBitmap), Datum(1), {Expect::Void}},
        {"castLib named", Datum(1), Datum("Internal"), {Expect::TableMember, 1}},
        {"castLib named, unknown number", Datum(9), Datum("Internal"), {Expect::NewEmpty, -1}},
        {"castLib void", Datum(1), Datum(), {Expect::Void}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(host_.table.member(c.x, c.castLib), c.expect);
    }
}

TEST_F(MemberTableTest, ResolveAndAddRules) {
    // resolveMember finds names like member does, but answers void instead of making an empty
    // member.
    EXPECT_EQ(host_.table.resolveMember(Datum("alpha")).object(), host_.table.findMember(1, 1).object());
    EXPECT_TRUE(host_.table.resolveMember(Datum("none")).isVoid());
    EXPECT_TRUE(host_.table.resolveMember(Datum(42)).isVoid());
    // Even the empty name gives a value that is not void.
    EXPECT_TRUE(host_.table.memberByName("").isVoid() == false);
    // The same number again: not entered at all, not even by its new name.
    EXPECT_FALSE(host_.table.addMember(bitmap(2, 1, "delta")));
    // Number -1 marks the empty member of a failed name lookup, so the refused member left no
    // trace under its name.
    EXPECT_EQ(memberOf(host_.table.memberByName("delta"))->number(), -1);
    // A taken name: entered by number only.
    EXPECT_TRUE(host_.table.addMember(bitmap(4, 1, "Alpha")));
    // The first holder of the name keeps the entry.
    EXPECT_EQ(memberOf(host_.table.memberByName("alpha"))->number(), 1);
    // A plain number is not a member object and is refused.
    EXPECT_FALSE(host_.table.addMember(Datum(3)));
    // Four members from SetUp and the second Alpha; the refused ones are not counted.
    EXPECT_EQ(host_.table.size(), 5);
}

TEST_F(MemberTableTest, CommonPropertiesAndMethods) {
    const Datum one = host_.table.findMember(1, 1);
    const Datum other = host_.table.findMember(3, 2);
    EXPECT_EQ(text(one.getProp(sym::kName)), "\"Alpha\"");
    EXPECT_EQ(one.getProp(sym::kNumber).toInteger(), 1);
    // For castLib 2 the number includes the castLib: 2 * 65536 = 131072, plus 3. The member of
    // castLib 1 above reports its bare number, 1.
    EXPECT_EQ(other.getProp(sym::kNumber).toInteger(), 3 + 131072);
    EXPECT_EQ(other.getProp(sym::kCastLibNum).toInteger(), 2);
    EXPECT_EQ(other.getProp(sym::kMemberNum).toInteger(), 3);
    EXPECT_EQ(symbolId(one.getProp(sym::kType)), sym::kBitmap);
    EXPECT_EQ(symbolId(one.getProp(sym::kIlk)), sym::kMember);
    EXPECT_EQ(one.getProp(sym::kLoaded).toInteger(), 0);
    // Nothing is loaded, so the size is that of the object alone.
    EXPECT_EQ(one.getProp(sym::kSize).toInteger(), static_cast<int32_t>(sizeof(BitmapMember)));
    // A property that bitmap members do not have reads as void.
    EXPECT_TRUE(one.getProp(sym::kLocH).isVoid());
    EXPECT_EQ(text(other), "(member 3 of castLib 2)");
    EXPECT_EQ(symbolId(one.callv(sym::kIlk)), sym::kMember);
    // Nothing in the container: preload fails, unload succeeds.
    EXPECT_EQ(one.callv(sym::kPreload).toInteger(), 0);
    EXPECT_EQ(one.callv(sym::kUnload).toInteger(), 1);

    // Members are shared, and equal by castLib and number.
    EXPECT_EQ(one.duplicate().object(), one.object());
    // Each lookup makes its own empty member for 77, yet they are equal because castLib and number
    // agree. The two unknown names are equal for the same reason: both have number -1.
    EXPECT_TRUE(host_.table.member(Datum(77)) == host_.table.member(Datum(77)));
    EXPECT_TRUE(host_.table.member(Datum("x")) == host_.table.member(Datum("y")));
    // Members can be tested for equality but have no order, neither against a number nor against
    // another member.
    EXPECT_EQ(one.object()->compare(Datum(1), 0), values::ObjectBase::kIncomparable);
    EXPECT_EQ(one.object()->compare(other, 0), values::ObjectBase::kIncomparable);
}

TEST_F(MemberTableTest, EmptyMembersAreLoadedAndCopiedWithoutName) {
    const Datum empty = host_.table.member(Datum(5));
    EXPECT_EQ(empty.getProp(sym::kMemberNum).toInteger(), 5);
    EXPECT_EQ(empty.getProp(sym::kCastLibNum).toInteger(), 1);
    EXPECT_EQ(symbolId(empty.getProp(sym::kType)), sym::kEmpty);
    // An empty member has nothing to load, so it counts as loaded from the start and reports size
    // 0.
    EXPECT_EQ(empty.getProp(sym::kLoaded).toInteger(), 1);
    EXPECT_EQ(text(empty.getProp(sym::kName)), "\"\"");
    EXPECT_EQ(empty.getProp(sym::kSize).toInteger(), 0);
    const Datum named(new EmptyMember(6, 2, "kept"), values::adoptRef);
    // The copy is a new object that keeps number and castLib but drops the name.
    const Datum copy = named.duplicate();
    EXPECT_NE(copy.object(), named.object());
    EXPECT_EQ(memberOf(copy)->number(), 6);
    EXPECT_EQ(memberOf(copy)->castLib(), 2);
    EXPECT_TRUE(memberOf(copy)->name().isEmpty());
}

TEST_F(MemberTableTest, RenamingFollowsTheNameTable) {
    const Datum one = host_.table.findMember(1, 1);
    EXPECT_TRUE(one.setProp(sym::kName, Datum("Gamma")));
    EXPECT_EQ(host_.table.memberByName("gamma").object(), one.object());
    // The old name must stop working, or scripts would still reach the member through it.
    EXPECT_EQ(memberOf(host_.table.memberByName("alpha"))->number(), -1);
    // A name that is not a string is refused and the present one stays.
    EXPECT_FALSE(one.setProp(sym::kName, Datum(3)));
    EXPECT_EQ(memberOf(one)->name(), String("Gamma"));
    // A name another member holds: the member is renamed, the entry stays the other's.
    EXPECT_TRUE(one.setProp(sym::kName, Datum("beta")));
    EXPECT_EQ(memberOf(host_.table.memberByName("beta"))->number(), 2);
    // The old entry goes even though the new name could not be entered, so the member can now be
    // found by number only.
    EXPECT_EQ(memberOf(host_.table.memberByName("gamma"))->number(), -1);
    // An empty member from a lookup is renamed but never entered.
    const Datum empty = host_.table.member(Datum(40));
    // The rename itself succeeds; the lookup of the new name shows that no entry was made.
    EXPECT_TRUE(empty.setProp(sym::kName, Datum("ghost")));
    EXPECT_EQ(memberOf(host_.table.memberByName("ghost"))->number(), -1);
    // Renaming the member that is not in the name table leaves beta's entry alone.
    EXPECT_TRUE(one.setProp(sym::kName, Datum("delta")));
    EXPECT_EQ(memberOf(host_.table.memberByName("beta"))->number(), 2);
    // A free name puts the member back in the name table, although it had no entry just before.
    EXPECT_EQ(memberOf(host_.table.memberByName("delta"))->number(), 1);
}

TEST_F(MemberTableTest, ModifiedIsOnlyEverSet) {
    const Datum two = host_.table.findMember(2, 1);
    // The value is not stored: setting 0 still turns the flag on.
    EXPECT_TRUE(two.setProp(sym::kModified, Datum(0)));
    EXPECT_EQ(two.getProp(sym::kModified).toInteger(), 1);
    ASSERT_EQ(host_.changed.size(), 1u);
    EXPECT_EQ(host_.changed[0], memberOf(two));
    // Void counts as a number here, and the host is told again although the flag was already set.
    two.setProp(sym::kModified, Datum());
    EXPECT_EQ(host_.changed.size(), 2u);
    // Not a number: nothing changes, nothing is redrawn.
    const Datum three = host_.table.findMember(3, 1);
    three.setProp(sym::kModified, Datum("yes"));
    EXPECT_EQ(three.getProp(sym::kModified).toInteger(), 0);
    EXPECT_EQ(host_.changed.size(), 2u);
}

// A script object that remembers its calls.
class RecordingScript final : public values::ObjectBase {
  public:
    explicit RecordingScript(int32_t typeCode) : ObjectBase(typeCode) {}
    String toString() override { return String("(script)"); }
    // Shares the object instead of copying it; the added reference belongs to the caller.
    ObjectBase* duplicate() override {
        addRef();
        return this;
    }
    // Answers true for method 500 alone, so a test can see that the return value is passed
    // through, and stores 99 as the result either way.
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override {
        lastMethod = methodId;
        lastArgc = argc;
        // Both the array and its first entry may be null, so they are tested before the argument
        // is read.
        firstArgVoid = args != nullptr && args[0] != nullptr && args[0]->isVoid();
        lastFlag = flag;
        result = Datum(99);
        return methodId == 500;
    }
    int32_t lastMethod = 0;
    // Starts at -1 to tell "not called" from a call with no arguments.
    int lastArgc = -1;
    bool firstArgVoid = false;
    bool lastFlag = false;
};

TEST_F(MemberTableTest, ScriptMembers) {
    auto* instance = new RecordingScript(sym::kInstance);
    // The host hands this object to the script member, so it has to be set before the member is
    // constructed.
    host_.nextScriptObject = Datum(instance, values::adoptRef);
    const Datum movieScript(new ScriptMember(10, 1, 2, "main"), values::adoptRef);
    // The object has the instance type, so it was adopted; the count must stay at 1 to the end of
    // the test.
    EXPECT_EQ(host_.adopted.size(), 1u);
    EXPECT_EQ(symbolId(movieScript.getProp(sym::kScriptType)), sym::kMovie);
    EXPECT_EQ(symbolId(movieScript.getProp(sym::kType)), sym::kScript);
    EXPECT_EQ(movieScript.getProp(sym::kScript).object(), instance);
    EXPECT_EQ(movieScript.getProp(sym::kLoaded).toInteger(), 1);

    auto* member = static_cast<ScriptMember*>(movieScript.object());
    Datum result;
    // Called with no arguments and a null array, yet the script object receives a void first
    // argument.
    EXPECT_TRUE(member->callHandler(500, 0, result, nullptr));
    EXPECT_EQ(instance->lastMethod, 500);
    EXPECT_TRUE(instance->firstArgVoid);
    EXPECT_EQ(result.toInteger(), 99);
    Datum arg(5);
    Datum* const args[] = {&arg};
    // False from the script object comes back unchanged, and the given argument arrives as it is.
    EXPECT_FALSE(member->callHandler(501, 1, result, args));
    EXPECT_EQ(instance->lastArgc, 1);
    EXPECT_FALSE(instance->firstArgVoid);

    // Kind codes; an object that is not an instance is kept as it is.
    host_.nextScriptObject = Datum(7);
    // Together with code 2 above this covers score, movie and parent; 9 stands for an unknown
    // code, which is treated as score.
    for (auto [code, type] : {std::pair{1, sym::kScore}, {3, sym::kParent}, {9, sym::kScore}}) {
        const Datum script(new ScriptMember(11, 1, code, ""), values::adoptRef);
        EXPECT_EQ(symbolId(script.getProp(sym::kScriptType)), type);
    }
    EXPECT_EQ(host_.adopted.size(), 1u);
}

TEST_F(MemberTableTest, EachKindAsksForItsSpriteClass) {
    const Datum span;
    const Datum members[] = {
        Datum(new EmptyMember(1, 1), values::adoptRef),
        Datum(new ScriptMember(2, 1, 1, ""), values::adoptRef),
        bitmap(3, 1, ""),
        Datum(new TextMember(4, 1, 10, 10, 0, 0xFFFFFF, "", "", 4, 10, 10), values::adoptRef),
        Datum(new SoundMember(5, 1, false, "", "", 4, 10, 10), values::adoptRef),
    };
    for (const Datum& m : members)
        memberOf(m)->createSprite(span);
    // The kinds are listed in the order of members above. Empty and script members have no sprite
    // class of their own and ask for the plain one.
    EXPECT_EQ(host_.spritesMade, (std::vector<SpriteKind>{SpriteKind::Plain, SpriteKind::Plain, SpriteKind::Bitmap,
                                                          SpriteKind::Text, SpriteKind::Sound}));
}

} // namespace
} // namespace kestrel::cast
