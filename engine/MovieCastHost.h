#pragma once
// The movie as the cast sees it (cast::CastHost): its member table and media,
// its flags and tick time, sprite objects for members, and script objects.
#include "cast/CastHost.h"

namespace kestrel::engine {

class Movie;

class MovieCastHost final : public cast::CastHost {
  public:
    explicit MovieCastHost(Movie& movie) : movie_(movie) {}

    cast::MemberTable& memberTable() override;
    cast::MediaContainer& mediaContainer() override;
    int32_t tickTime() const override;
    bool use565() const override;
    void memberChanged(cast::Member& member) override;
    values::Datum newScriptObject(int32_t number, int32_t castLib) override;
    void adoptScriptObject(const values::Datum& instance, cast::Member& member) override;
    values::Datum createSprite(cast::SpriteKind kind, cast::Member& member, const values::Datum& spanHolder) override;
    int32_t spriteChannel(const values::Datum& spriteRef) override;

  private:
    Movie& movie_;
};

} // namespace kestrel::engine
