#pragma once
// The game's procedural animal: a low-poly quadruped (body, belly, neck, head with snout,
// nose, eyes, cheeks and cheek hair, ears, four legs with paws, tail) built from simple
// shapes, with 23 blend shapes (the phenotype layout: 1 … 16 and 18 … 22 are driven by the
// phenotype sliders, 0 and 17 are spare), skins as colour patterns, and a procedural pose
// from plain inputs (speed, jump, swim, attack, eat, death).
//
// Every vertex follows one of AnimalBone's bones; the pose is a set of bone matrices handed
// to the MeshRenderer, so the mesh itself is only rebuilt when the skin or blend shapes change.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/render/Components.h"
#include "engine/render/Mesh.h"

namespace engine {
class SceneObject;
class SceneNode;
}  // namespace engine

namespace engine::render {

// Mesh blend-shape indices of the animal models.
enum class AnimalShape : int {
  Fluff = 0,  // spare: a slightly fuller coat
  NeckThick = 1,
  NeckSmall = 2,
  BellyThin = 3,
  BellyFat = 4,
  TailThin = 5,
  TailFatShape = 6,
  CheekHairLong = 7,
  CheekHairShort = 8,
  EarsRound = 9,
  EarsPointy = 10,
  NoseBig = 11,
  NoseSmall = 12,
  BigEyes = 13,
  CheekSmall = 14,
  Head1 = 15,  // a longer snout
  Head2 = 16,  // a broader, flatter head
  Blink = 17,  // spare: eyes shut
  ArmsThick = 18,
  ArmsThin = 19,
  HandsBig = 20,
  LegsThick = 21,
  LegsThin = 22,
};
inline constexpr int kAnimalShapeCount = 23;
const char* AnimalShapeName(int index);

enum AnimalBone : int {
  kBoneBody = 0,
  kBoneNeck,
  kBoneHead,
  kBoneTail,
  kBoneLegFrontLeft,
  kBoneLegFrontRight,
  kBoneLegBackLeft,
  kBoneLegBackRight,
  kBoneEarLeft,
  kBoneEarRight,
  kAnimalBoneCount
};

enum class SkinPattern { Solid, Spots, Stripes, Patches, Socks, Mask };

struct AnimalSkin {
  std::string name = "Plain";
  glm::vec3 base{0.62f, 0.45f, 0.3f};
  glm::vec3 belly{0.9f, 0.84f, 0.74f};
  glm::vec3 accent{0.3f, 0.2f, 0.14f};
  glm::vec3 nose{0.12f, 0.1f, 0.1f};
  glm::vec3 eyes{0.06f, 0.05f, 0.05f};
  SkinPattern pattern = SkinPattern::Solid;
  float patternScale = 1.f;  // larger: bigger spots, wider stripes
};

// The body measures of a breed (metres; the animal faces +Z, feet at y = 0).
struct AnimalBuild {
  float bodyLength = 0.62f;
  float bodyRadius = 0.16f;
  float legLength = 0.3f;
  float legRadius = 0.045f;
  float neckLength = 0.16f;
  float neckRadius = 0.075f;
  float headRadius = 0.12f;
  float snoutLength = 0.11f;
  float earLength = 0.09f;
  float tailLength = 0.32f;
  float tailRadius = 0.035f;
};

// What the pose is made from; all plain values so any animator can feed them.
struct AnimalMotion {
  float speed = 0.f;     // metres per second over the ground
  float runSpeed = 4.f;  // from here the gait is a full run
  bool swimming = false;
  float jump = -1.f;    // 0 … 1 through a jump (take-off … landing); < 0 not jumping
  float attack = -1.f;  // 0 … 1 through a bite; < 0 none
  float eat = -1.f;     // 0 … 1 through eating; < 0 none
  float death = -1.f;   // 0 … 1 falling over; 1 lying dead; < 0 alive
};

// The mesh of an animal with its blend shapes, coloured by the skin.
Mesh BuildAnimalMesh(const AnimalBuild& build = {}, const AnimalSkin& skin = {});
// Recolours an animal mesh made by BuildAnimalMesh with another skin.
void PaintAnimal(Mesh& mesh, const AnimalBuild& build, const AnimalSkin& skin);
// The joint positions (object space, rest pose) of each bone, and each bone's parent (-1).
std::array<glm::vec3, kAnimalBoneCount> AnimalJoints(const AnimalBuild& build);
int AnimalBoneParent(int bone);
// Bone matrices of the pose; `gaitPhase` is the walk cycle position in cycles.
std::vector<glm::mat4> PoseAnimal(const AnimalBuild& build, const AnimalMotion& motion, float gaitPhase);

// Named points of the body, each a child scene node of the model's object that follows the
// pose: things can be hung from them (a string held in the mouth, a harness on the hips).
// They nest as "CG" / "Pelvis" / "Spine" / "Spine1" / "Spine2" / "Neck" / "Head" / "Jaw" /
// "Tongue" below the model's object, in this order.
enum class AnimalBodyNode : int { CG = 0, Pelvis, Spine, Spine1, Spine2, Neck, Head, Jaw, Tongue };
inline constexpr int kAnimalBodyNodeCount = 9;
const char* AnimalBodyNodeName(AnimalBodyNode node);
// The path of a body node below the model's object ("CG/Pelvis/Spine").
std::string AnimalBodyNodePath(AnimalBodyNode node);
// Each body node in the model's object space for a pose made by PoseAnimal.
std::array<glm::mat4, kAnimalBodyNodeCount> AnimalBodyNodes(const AnimalBuild& build,
                                                            const std::vector<glm::mat4>& pose);

// The animal on a scene object: owns its mesh, drives the pose every frame from `motion`.
class AnimalModel : public SceneComponent {
 public:
  // Adds BlendShapeWeights, MeshRenderer and AnimalModel to the object (reusing those it has).
  static AnimalModel& AddTo(SceneObject& object, const AnimalBuild& build = {}, const AnimalSkin& skin = {});

  AnimalMotion motion;
  // Poses on unscaled time: the model keeps moving while the game is paused (a preview).
  bool unscaledTime = false;
  const AnimalBuild& Build() const { return build_; }
  const AnimalSkin& Skin() const { return skin_; }
  void SetSkin(const AnimalSkin& skin);
  // Rebuilds the mesh with other body measures (another breed), keeping the skin, the
  // blend-shape weights and the body nodes.
  void SetBuild(const AnimalBuild& build);
  // Both at once (one rebuild).
  void SetLook(const AnimalBuild& build, const AnimalSkin& skin);
  // Counts the changes of skin and build: whoever shows a picture of the animal (the player's
  // avatar) renders it again when this moves.
  std::uint32_t LookVersion() const { return lookVersion_; }
  float GaitPhase() const { return phase_; }
  MeshRenderer* Renderer() const { return renderer_.Get(); }
  // The body node's scene node, or nullptr once it has been destroyed.
  SceneNode* BodyNode(AnimalBodyNode node) const;
  // Recomputes the bone matrices and moves the body nodes now (OnFrame does it every frame).
  void UpdatePose(float deltaTime);

 protected:
  void OnFrame() override;

 private:
  std::uint32_t lookVersion_ = 0;
  AnimalBuild build_;
  AnimalSkin skin_;
  void MakeBodyNodes();
  Ref<MeshRenderer> renderer_;
  std::array<Ref<SceneObject>, kAnimalBodyNodeCount> bodyNodes_;
  float phase_ = 0.f;
};

}  // namespace engine::render
