/*
 * Routes a call from the engine to the handler code of a script object. GameScript::call() asks
 * handles() whether the object knows the id, fills up missing arguments and then lets run() do the
 * work. The movie script forwards its ids to free functions in handlers, and makeScript() creates
 * the object for a script class.
 */
#include "game/GameScripts.h"

#include "game/GameSymbols.h"
#include "game/Handlers.h"
#include "values/List.h"
#include "values/SymbolIds.h"

namespace kestrel::game {

namespace sym = values::sym;

// An unknown id returns false and leaves `result` untouched. A handled one returns true with
// `result` set to void, cleared only after the handler has run.
bool GameScript::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool) {
    if (!handles(methodId)) return false;
    const Datum self(this, values::shareRef); // a handler may end the sprite that holds this
    if (argc < parameterCount()) {
        // The padding lives as long as the handler runs; "me" is this object.
        engine::HandlerArgs padded(argc < 0 ? 0 : argc, parameterCount(), args);
        run(methodId);
    } else {
        run(methodId);
    }
    result = Datum();
    return true;
}

bool FrameScript::handles(int32_t handlerId) const {
    // Tests one event bit at a time up to kIdleBit. The check for zero ends the loop if the shift
    // pushes the bit out of the 32 bits, which would otherwise never exceed the limit.
    for (uint32_t bit = 1; bit != 0 && bit <= engine::kIdleBit; bit <<= 1)
        if ((handlerMask() & bit) != 0 && engine::eventIdOfBit(bit) == handlerId) return true;
    return false;
}

bool GameMovieScript::handles(int32_t handlerId) const {
    return handlerId == sym::kStartMovie || handlerId == sym::kStopMovie ||
           (handlerId >= kFirstGameSymbol && handlerId < kNextFreeSymbol);
}

// handles() accepts the whole symbol range, so an id without a case here does nothing, yet call()
// still reports it as handled. A new handler symbol needs its case.
void GameMovieScript::run(int32_t handlerId) {
    switch (handlerId) {
    case sym::kStartMovie:
        return handlers::startMovie();
    case sym::kStopMovie:
        return handlers::stopMovie();
    case kPrepareForPlay:
        return handlers::prepareForPlay();
    case kMoveStick:
        return handlers::moveStick();
    case kShowScore:
        return handlers::showScore();
    case kBoard:
        return handlers::board();
    case kMakeBall:
        return handlers::makeBall();
    case kMakeShadow:
        return handlers::makeShadow();
    case kMoveBg:
        return handlers::moveBg();
    case kComMove:
        return handlers::comMove();
    case kChangeOptionScreen:
        return handlers::changeOptionScreen();
    case kShowTotalScore:
        return handlers::showTotalScore();
    default:
        return;
    }
}

// The object is handed over with its first reference adopted, so the returned Datum is its only
// owner at first. A new class needs a case here, or the Datum is built from a null pointer.
Datum makeScript(ScriptClass scriptClass, int32_t spriteNum) {
    values::ObjectBase* script = nullptr;
    switch (scriptClass) {
    case ScriptClass::None:
        return Datum();
    case ScriptClass::GameMovieScript:
        script = new GameMovieScript(spriteNum);
        break;
    case ScriptClass::GoFrameScript:
        script = new GoFrameScript(spriteNum);
        break;
    case ScriptClass::ReadyFrameScript:
        script = new ReadyFrameScript(spriteNum);
        break;
    case ScriptClass::ButtonBehaviour:
        script = new ButtonBehaviour(spriteNum);
        break;
    case ScriptClass::TitleLoopScript:
        script = new TitleLoopScript(spriteNum);
        break;
    case ScriptClass::MenuFrameScript:
        script = new MenuFrameScript(spriteNum);
        break;
    case ScriptClass::OptionBehaviour:
        script = new OptionBehaviour(spriteNum);
        break;
    case ScriptClass::OkButtonBehaviour:
        script = new OkButtonBehaviour(spriteNum);
        break;
    case ScriptClass::OverFrameScript:
        script = new OverFrameScript(spriteNum);
        break;
    case ScriptClass::LoadingFrameScript:
        script = new LoadingFrameScript(spriteNum);
        break;
    }
    return Datum(script, values::adoptRef);
}

} // namespace kestrel::game
