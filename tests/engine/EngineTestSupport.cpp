/*
 * Gives the tests a movie whose scripts write down what they are sent. The fixture's span() stores
 * a stream and behaviour specs; when the engine asks for a span's behaviours, TestMovie turns the
 * specs into RecordingScript instances, and movie scripts reach the engine through a one-place
 * slot that newScriptObject empties. All of these scripts append to the movie's single EventLog,
 * so the order of its lines is the order in which handlers were entered across sprites, frame
 * script and movie scripts. Specs must be stored before the engine asks for them.
 */
#include "EngineTestSupport.h"

#include "cast/BitmapMember.h"
#include "cast/PictureOps.h"
#include "cast/ScriptMember.h"
#include "engine/EventBits.h"
#include "values/List.h"
#include "values/PointObject.h"
#include "values/SymbolTable.h"

namespace kestrel::enginetest {

namespace sym = values::sym;
using values::String;

std::vector<std::string> EventLog::with(const std::string& part) const {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

// Tests each event bit from 1 up to kIdleBit against the set. Ids that have no bit in that range,
// such as a game handler's, add nothing to the mask but still count in `handlers`.
uint32_t maskOf(const std::set<int32_t>& handlers) {
    uint32_t mask = 0;
    for (uint32_t bit = 1; bit <= engine::kIdleBit; bit <<= 1)
        if (handlers.count(engine::eventIdOfBit(bit)) != 0) mask |= bit;
    return mask;
}

// The base class is initialised before the members, so maskOf reads handlerIds before the move
// into `handlers` empties it.
RecordingScript::RecordingScript(std::string scriptName, std::set<int32_t> handlerIds, EventLog& log, int32_t sprite)
    : ScriptInstance(sprite, maskOf(handlerIds)), name(std::move(scriptName)), handlers(std::move(handlerIds)),
      log_(log) {}

bool RecordingScript::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool) {
    // An id outside the set is refused before anything is counted or logged, so `calls` and the
    // log agree.
    if (handlers.count(methodId) == 0) return false;
    ++calls;
    std::string line = name + ":" + std::string(values::symbolTable().nameOfId(methodId).view());
    if (engine::theMovie != nullptr)
        line += "@" + std::to_string(engine::theMovie->currentFrame) + "/" +
                std::to_string(engine::theMovie->currentSpriteNum);
    std::string extra;
    for (int i = 0; i < argc; ++i) {
        // The script itself and void arguments are left out, so sending ping with 7 to b2 on
        // sprite 2 in frame 1 logs "b2:ping@1/2(7)".
        if (args[i]->object() == this || args[i]->isVoid()) continue;
        extra += (extra.empty() ? "" : ",") + std::string(args[i]->toString().view());
    }
    if (!extra.empty()) line += "(" + extra + ")";
    // The line goes in before the action runs, so events that the action causes are logged after
    // their cause.
    log_.lines.push_back(line);
    const auto action = actions.find(methodId);
    if (action != actions.end()) {
        // Handlers see their parameters padded with void, as compiled ones do.
        engine::HandlerArgs params(argc, 4, args);
        action->second(*this, params.count(), params.data(), result);
    }
    return true;
}

Datum RecordingScript::getProp(int32_t propId) {
    const auto found = properties.find(propId);
    if (found != properties.end()) return found->second;
    return ScriptInstance::getProp(propId);
}

bool RecordingScript::setProp(int32_t propId, const Datum& value) {
    const auto found = properties.find(propId);
    // A property must already be in `properties` to be set; an unknown one is refused, while
    // getProp passes it on to the base class.
    if (found == properties.end()) return false;
    found->second = value;
    return true;
}

TestMovie::TestMovie() {
    // At this tempo the tests move one frame per tick without advancing the clock; those that need
    // a frame to last set the tempo to 1.
    tempo = 1000;
    lastFrame = 60;
    channelCount = 20;
    bgColor = 0x000000;
}

Datum TestMovie::spanBehaviours(int32_t spanNumber, int32_t spriteNumber) {
    const auto specs = behaviours.find(spanNumber);
    if (specs == behaviours.end()) return Datum();
    std::vector<Datum> instances;
    for (const BehaviourSpec& spec : specs->second) {
        auto* script = new RecordingScript(spec.name, spec.handlers, log, spriteNumber);
        script->actions = spec.actions;
        Datum instance(script, values::adoptRef);
        // `made` and the returned list refer to the same instance, so a test can still inspect a
        // behaviour after its sprite has ended.
        made[spec.name] = instance;
        instances.push_back(instance);
    }
    return values::makeList(std::move(instances));
}

Datum TestMovie::newScriptObject(int32_t memberNumber, int32_t) {
    // The slot is good for one request: the exchange leaves void behind, and the next request gets
    // a plain instance.
    if (!nextScriptObject_.isVoid()) return std::exchange(nextScriptObject_, Datum());
    // `new` on a script: an instance that answers `new` with itself.
    auto* instance = new RecordingScript("instance" + std::to_string(memberNumber), {sym::kNew}, log);
    instance->actions[sym::kNew] = [](RecordingScript&, int, Datum* const* args, Datum& result) { result = *args[0]; };
    return Datum(instance, values::adoptRef);
}

RecordingScript& TestMovie::addMovieScript(int32_t memberNumber, const std::string& name,
                                           const std::set<int32_t>& handlers) {
    auto* script = new RecordingScript(name, handlers, log);
    // Filled before the member is added and registered, so the script is ready when the engine
    // asks for this member's object. A second script put here before that would replace the first.
    nextScriptObject_ = Datum(script, values::adoptRef);
    Datum member(new cast::ScriptMember(memberNumber, 1, 2, String(name.c_str())), values::adoptRef);
    addMember(member);
    for (int32_t id : handlers)
        registerMovieHandler(id, 1, memberNumber);
    return *script;
}

Datum TestMovie::addBitmap(int32_t memberNumber, int32_t width, int32_t height, uint32_t rgb, const char* name) {
    auto* bitmap = new cast::BitmapMember(memberNumber, 1, width, height, 16, 0, 0, false, 1, String(name), String(), 0,
                                          0, 0, 0, 0, false);
    Datum member(bitmap, values::adoptRef);
    if (auto picture = graphics::createImage(width, height, graphics::kFormat565, 0, 0)) {
        cast::fillImage(*picture, rgb);
        bitmap->replaceImage(*picture);
    }
    // With the registration point at (0, 0), a 20 by 20 bitmap placed at (100, 100) covers 100 to
    // 119 both ways.
    bitmap->setProp(sym::kRegPoint, values::makePoint(0, 0));
    addMember(member);
    return member;
}

// The member must be a bitmap, as the cast is unchecked. Right and bottom are exclusive: left 2
// and right 5 paint columns 2, 3 and 4.
void TestMovie::paint(int32_t memberNumber, const values::IntRect& area, uint32_t rgb) {
    auto* bitmap = static_cast<cast::BitmapMember*>(cast::memberOf(members().findMember(memberNumber, 1)));
    graphics::Image* picture = bitmap->image();
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            graphics::setPixelRaw(*picture, x, y, graphics::reduce565(rgb));
}

RecordingScript& TestMovie::script(const std::string& name) {
    // at() throws std::out_of_range when no behaviour of that name has been made yet.
    return *static_cast<RecordingScript*>(made.at(name).object());
}

void MovieFixture::span(int32_t number, int32_t first, int32_t last, int32_t channel, Stream stream,
                        std::vector<TestMovie::BehaviourSpec> behaviours) {
    // The movie is given a bare pointer into the stream, so the stream must stay where it is.
    // Adding at the end of a deque does not move the elements already there, as a vector might.
    streams.push_back(std::move(stream));
    movie.addSpan(number, first, last, channel, streams.back().data(), static_cast<int32_t>(streams.back().size()));
    if (!behaviours.empty()) movie.behaviours[number] = std::move(behaviours);
}

Datum MovieFixture::call(int32_t methodId, std::vector<Datum> args, bool* handled) {
    std::vector<Datum*> pointers;
    // The pointers refer to this function's own copies of the arguments, so a handler that assigns
    // to a parameter leaves the caller's values alone.
    for (Datum& a : args)
        pointers.push_back(&a);
    Datum result;
    const bool answer = movie.call(methodId, static_cast<int>(pointers.size()), result, pointers.data(), false);
    if (handled != nullptr) *handled = answer;
    return result;
}

} // namespace kestrel::enginetest
