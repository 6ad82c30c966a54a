/*
 * Assembles the movie the engine plays. open() sets the stage, cast, score, symbols, constants,
 * labels and handler names, and hands over to Movie::open() last, so the base class opens a
 * finished definition. The cast comes from a script table and the media table, the score from
 * gameSpans(). On request, spanBehaviours() and newScriptObject() turn a span or script member
 * number into a script object, through the lookups of the score and makeScript().
 */
#include "game/GameMovie.h"

#include "GameMediaTable.h"
#include "cast/BitmapMember.h"
#include "cast/ScriptMember.h"
#include "cast/SoundMember.h"
#include "cast/TextMember.h"
#include "game/GameScore.h"
#include "game/GameScripts.h"
#include "game/GameSymbols.h"
#include "game/MemberNames.h"
#include "values/List.h"
#include "values/SymbolTable.h"

namespace kestrel::game {

namespace sym = values::sym;
using values::String;

namespace {

constexpr int32_t kCastLib = 1;
constexpr int32_t kMatteAlphaThreshold = 1;
constexpr int32_t kMovieScriptKind = 2;
constexpr int32_t kScoreScriptKind = 1;

struct ScriptMemberEntry {
    int32_t number;
    int32_t kind;
    std::string_view name;
};

// Number 10 has no script. The numbers must match classOfScriptMember(), which picks the class to
// create for each of them.
constexpr ScriptMemberEntry kScriptMembers[] = {
    {1, kMovieScriptKind, ""},       {2, kScoreScriptKind, ""},
    {3, kScoreScriptKind, ""},       {4, kScoreScriptKind, names::kButton},
    {5, kScoreScriptKind, ""},       {6, kScoreScriptKind, ""},
    {7, kScoreScriptKind, "option"}, {8, kScoreScriptKind, names::kOkButtonScript},
    {9, kScoreScriptKind, ""},       {11, kScoreScriptKind, ""},
};

// A member made with `make` (a new (std::nothrow) of its class), or void when
// there was no memory for it: the cast is built without that member.
template <typename Make> Datum madeMember(Make make) {
    // The new member already carries one reference; adoptRef lets the Datum take it over without
    // counting another.
    cast::Member* member = make();
    return member != nullptr ? Datum(member, values::adoptRef) : Datum();
}

// The member a media table entry describes.
Datum makeMediaMember(const media::MediaMember& m) {
    const String name(m.name);
    switch (m.kind) {
    case media::MediaKind::Bitmap:
        return madeMember([&] {
            return new (std::nothrow)
                cast::BitmapMember(m.number, kCastLib, m.width, m.height, m.depth, m.regX, m.regY, m.useAlpha,
                                   kMatteAlphaThreshold, name, String(), m.offset, m.packedSize, m.unpackedSize,
                                   m.alphaPackedSize, m.alphaUnpackedSize, m.useImageDecoder);
        });
    case media::MediaKind::Text:
        return madeMember([&] {
            return new (std::nothrow) cast::TextMember(m.number, kCastLib, m.width, m.height, m.color, m.bgColor, name,
                                                       String(), m.offset, m.packedSize, m.unpackedSize);
        });
    case media::MediaKind::Sound:
        return madeMember([&] {
            return new (std::nothrow)
                cast::SoundMember(m.number, kCastLib, false, name, String(), m.offset, m.packedSize, m.unpackedSize);
        });
    }
    // Reached only for a kind outside the three above; the void is refused by addMember, like a
    // failed allocation.
    return Datum();
}

} // namespace

// Gives null both when no movie exists and when the current one is not a GameMovie, so callers
// have to check.
GameMovie* theGame() { return dynamic_cast<GameMovie*>(engine::theMovie); }

GameMovie::~GameMovie() = default;

bool GameMovie::open() {
    stageWidth = 240;
    stageHeight = 320;
    tempo = 30;
    bgColor = 0x000000;
    lastFrame = kLastFrame;
    channelCount = 520;
    colorDepth = 0;
    debugLog = false;
    orientation = 0;
    idleHandlerPeriod = 1;
    rolloverPeriod = 1;
    mediaFileName = String("MyMovie.kmv");
    use565 = true;
    parsedPropListKind = false;

    addMembers();
    expectedMediaSize = media::expectedMediaSize;
    addScore();

    // Ids follow the order of the names: index 0 becomes kFirstGameSymbol, index 1 the next one.
    // Reordering the names without the id constants would call the wrong handler.
    for (size_t i = 0; i < kGameSymbolNames.size(); ++i)
        values::symbolTable().registerSymbol(kFirstGameSymbol + static_cast<int32_t>(i), kGameSymbolNames[i]);
    setNextSymbolId(kNextFreeSymbol);

    constants.make();

    addLabel(31, String("title"));
    addLabel(41, String("menu"));
    addLabel(55, String("ready"));
    addLabel(56, String("go"));
    addLabel(57, String("over"));

    registerMovieHandler(sym::kStartMovie, kCastLib, 1);
    registerMovieHandler(sym::kStopMovie, kCastLib, 1);
    // Each game symbol doubles as a handler of script member 1, the movie script;
    // GameMovieScript::handles() accepts this same range.
    for (int32_t id = kFirstGameSymbol; id < kNextFreeSymbol; ++id)
        registerMovieHandler(id, kCastLib, 1);

    Movie::open();
    return true;
}

void GameMovie::addMembers() {
    // Ascending member numbers: the scripts (1 to 11) come before every media member.
    // addMember refuses the void of a member that could not be made.
    for (const ScriptMemberEntry& s : kScriptMembers)
        addMember(madeMember(
            [&] { return new (std::nothrow) cast::ScriptMember(s.number, kCastLib, s.kind, String(s.name)); }));
    for (const media::MediaMember& m : media::kMediaMembers)
        addMember(makeMediaMember(m));
}

void GameMovie::addScore() {
    std::vector<SpanDefinition> spans = gameSpans();
    // addSpan gets a bare pointer, so each stream is moved out of the local list, which dies with
    // this function, before its address is taken. The streams must not be resized or cleared
    // afterwards while a span uses them.
    streams_.reserve(spans.size());
    for (SpanDefinition& span : spans) {
        streams_.push_back(std::move(span.stream));
        const std::vector<int32_t>& stream = streams_.back();
        addSpan(span.number, span.firstFrame, span.lastFrame, span.channel, stream.data(),
                static_cast<int32_t>(stream.size()));
    }
}

// The sprite number is given when the object is made, so kNew can already rely on it. What kNew
// returns is ignored; the list holds the instance itself.
Datum GameMovie::spanBehaviours(int32_t spanNumber, int32_t spriteNumber) {
    const ScriptClass behaviour = behaviourOfSpan(spanNumber);
    if (behaviour == ScriptClass::None) return Datum();
    Datum instance = makeScript(behaviour, spriteNumber);
    instance.callv(sym::kNew);
    Datum list(new values::List(), values::adoptRef);
    list.callv(sym::kAdd, {instance});
    return list;
}

// Script objects made this way belong to no sprite and get sprite number 0. Member 10, for one,
// has no class and yields the integer 0, not void.
Datum GameMovie::newScriptObject(int32_t memberNumber, int32_t castLib) {
    if (castLib != kCastLib) return Datum(0);
    const ScriptClass scriptClass = classOfScriptMember(memberNumber);
    if (scriptClass == ScriptClass::None) return Datum(0);
    return makeScript(scriptClass, 0);
}

} // namespace kestrel::game
