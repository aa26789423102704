#pragma once
// What the home asks of a particle effect: whether it plays, and to start and stop it.
// The engine has no particle system yet; an effect component implements this.
namespace Thornquill::Game {

class IParticleEffect {
 public:
  virtual ~IParticleEffect() = default;
  virtual bool IsPlaying() const = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
};

}  // namespace Thornquill::Game
