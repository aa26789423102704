#pragma once
// A soft contact shadow: a dark disc on the ground under an animal, a person or a car that
// fades out to its rim, so a body stands on the ground even where the sun's shadow map does
// not reach (the lower quality levels draw no shadow maps at all).
//
//   AddContactShadow(animal, {0.5f, 0.8f});   // half-widths across (x) and along (z), metres
//
// It is a child object "ContactShadow" with an unlit, see-through mesh a few centimetres
// above the owner's origin (which stands on the ground); it casts and takes no shadows.
#include <glm/vec2.hpp>

#include "engine/render/Mesh.h"

namespace engine {
class SceneObject;
}

namespace engine::render {

class MeshRenderer;

// The disc: a fan in the XZ plane, facing up; the centre colour's alpha is `darkness`, the rim's 0.
Mesh ContactShadowMesh(glm::vec2 halfSize, float darkness, int segments = 16);

// Adds (or resizes) the owner's contact shadow and returns its renderer.
MeshRenderer& AddContactShadow(SceneObject& owner, glm::vec2 halfSize, float darkness = 0.5f);

}  // namespace engine::render
