/*
 * Enabled texts enter the UI system's world-text list; disabling removes them only if that service
 * still exists.
 */
#include "engine/ui/Text3D.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UISystem.h"

namespace engine::ui {

void Text3D::OnEnabled() { UISystem::Get().Register(*this); }

void Text3D::OnDisabled() {
  if (auto* rt = Runtime::TryCurrent())
    if (auto* ui = rt->FindService<UISystem>()) ui->Unregister(*this);
}

}  // namespace engine::ui
