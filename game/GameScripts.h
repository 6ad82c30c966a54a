#pragma once
// The game's compiled script classes: the movie script, the frame scripts and
// the behaviours. Each knows the handlers it has, takes "me" as its one
// parameter (the movie script's handlers take none), and returns void.
#include <cstdint>

#include "engine/EventBits.h"
#include "engine/ScriptInstance.h"
#include "game/GameScore.h"

namespace kestrel::game {

using values::Datum;

class GameScript : public engine::ScriptInstance {
  public:
    GameScript(int32_t spriteNum, uint32_t handlerMask) : ScriptInstance(spriteNum, handlerMask) {}
    // Runs the handler `methodId` when the class has one.
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;

  protected:
    virtual bool handles(int32_t handlerId) const = 0;
    virtual int parameterCount() const { return 1; }
    virtual void run(int32_t handlerId) = 0;
};

class GameMovieScript final : public GameScript {
  public:
    explicit GameMovieScript(int32_t spriteNum) : GameScript(spriteNum, 0) {}

  protected:
    bool handles(int32_t handlerId) const override;
    int parameterCount() const override { return 0; }
    void run(int32_t handlerId) override;
};

// A frame script or behaviour: the handlers are event ids, the mask their bits.
class FrameScript : public GameScript {
  public:
    FrameScript(int32_t spriteNum, uint32_t handlerMask) : GameScript(spriteNum, handlerMask) {}

  protected:
    bool handles(int32_t handlerId) const override;
};

#define KESTREL_FRAME_SCRIPT(Name, mask)                                                                               \
    class Name final : public FrameScript {                                                                            \
      public:                                                                                                          \
        explicit Name(int32_t spriteNum) : FrameScript(spriteNum, mask) {}                                             \
                                                                                                                       \
      protected:                                                                                                       \
        void run(int32_t handlerId) override;                                                                          \
    };

KESTREL_FRAME_SCRIPT(GoFrameScript, engine::kExitFrameBit)
KESTREL_FRAME_SCRIPT(ReadyFrameScript, engine::kBeginSpriteBit | engine::kExitFrameBit)
KESTREL_FRAME_SCRIPT(ButtonBehaviour,
                     engine::kBeginSpriteBit | engine::kMouseDownBit | engine::kMouseUpBit | engine::kMouseLeaveBit)
KESTREL_FRAME_SCRIPT(TitleLoopScript, engine::kExitFrameBit)
KESTREL_FRAME_SCRIPT(MenuFrameScript, engine::kBeginSpriteBit | engine::kExitFrameBit)
KESTREL_FRAME_SCRIPT(OptionBehaviour, engine::kBeginSpriteBit | engine::kMouseDownBit)
KESTREL_FRAME_SCRIPT(OkButtonBehaviour, engine::kMouseDownBit | engine::kMouseUpBit | engine::kMouseLeaveBit)
KESTREL_FRAME_SCRIPT(OverFrameScript, engine::kBeginSpriteBit | engine::kExitFrameBit)
KESTREL_FRAME_SCRIPT(LoadingFrameScript, engine::kExitFrameBit)
#undef KESTREL_FRAME_SCRIPT

// A new instance of `scriptClass` for `spriteNum`; void for None.
Datum makeScript(ScriptClass scriptClass, int32_t spriteNum);

} // namespace kestrel::game
