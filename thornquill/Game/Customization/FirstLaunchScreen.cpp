/*
 * Builds the interface for the player's animal in code and connects it to the components that run
 * it. BuildPlayerCard comes first, because the PlayerCustomization it returns is passed to
 * BuildFirstLaunchScreen, which adds a second image to the same component. The first-launch panel
 * is laid out and left hidden, a camera is set up to film the animal into a texture, and the
 * screen component receives references to all these parts. That component later shows the panel
 * and switches the camera on and off.
 */
#include "thornquill/Game/Customization/FirstLaunchScreen.h"

#include <memory>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"
#include "thornquill/Game/Customization/CharacterPreview.h"
#include "thornquill/Game/Customization/CustomizationSexAndName.h"
#include "thornquill/Game/Flow/GameScreens.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Game {

namespace ub = Utils;

namespace {

// A raw image on a dark frame.
engine::ui::RawImage& MakePicture(engine::SceneObject& parent, const std::string& name, const ub::UiPlace& place) {
  // The frame and picture are only for show, so the frame is kept from catching the pointer.
  auto& frame = ub::MakePanel(parent, name, place, {0.02f, 0.03f, 0.04f, 0.9f});
  frame.SetRaycastTarget(false);
  // The picture is 8 units smaller than its frame in both directions, so the frame shows as a
  // border: the 96-unit player card holds an 88-unit picture.
  auto& pic = ub::MakeRect(frame.Owner(), "Picture", {{0.5f, 0.5f}, {0, 0}, place.size - glm::vec2(8.f)});
  return pic.AddComponent<engine::ui::RawImage>();
}

}  // namespace

PlayerCustomization& BuildPlayerCard(const GameScreenParts& parts, engine::SceneObject& player) {
  auto& picture = player.AddComponent<PlayerCustomization>();
  // Beside the level badge, under the gold and food.
  auto& card = MakePicture(parts.hud, "PlayerCard", {{0.f, 1.f}, {510, -188}, {96, 96}, {0.f, 0.5f}});
  // The component draws one picture and shows it in every image of this list, so another place to
  // show it only needs another entry.
  picture.avatar.emplace_back(&card);
  return picture;
}

CustomizationSexAndName& BuildFirstLaunchScreen(const GameScreenParts& parts, engine::SceneObject& player,
                                                PlayerCustomization& picture) {
  auto& loc = engine::Localization::Get();
  auto& panel =
      ub::MakePanel(parts.canvas, "FirstLaunch", {{0.5f, 0.5f}, {0, 0}, {1560, 900}}, {0.05f, 0.08f, 0.1f, 0.94f});
  ub::MakeText(panel.Owner(), "Heading", {{0.5f, 1.f}, {0, -70}, {1400, 90}}, loc.Text("uiFirstLaunchTitle"), 60.f);

  // The live preview and the buttons that turn it.
  auto& preview = MakePicture(panel.Owner(), "Preview", {{0.5f, 0.5f}, {-390, 20}, {600, 600}});
  // The turn buttons sit evenly about the preview: their centres at -560 and -220 have their
  // middle at -390, the preview's own centre.
  auto& turnLeft = ub::MakeButton(panel.Owner(), "TurnLeft", {{0.5f, 0.5f}, {-560, -345}, {160, 80}}, "<");
  auto& turnRight = ub::MakeButton(panel.Owner(), "TurnRight", {{0.5f, 0.5f}, {-220, -345}, {160, 80}}, ">");

  // The name.
  ub::MakeText(panel.Owner(), "NameLabel", {{0.5f, 0.5f}, {330, 250}, {760, 50}}, loc.Text("uiAnimalName"), 36.f);
  auto& fieldBack =
      ub::MakePanel(panel.Owner(), "Name", {{0.5f, 0.5f}, {330, 180}, {760, 90}}, {0.95f, 0.93f, 0.88f, 1.f});
  auto& field = fieldBack.Owner().AddComponent<engine::ui::InputField>();
  auto& typed =
      ub::MakeText(fieldBack.Owner(), "Text", {{0.5f, 0.5f}, {0, 0}, {720, 80}}, "", 48.f, {0.1f, 0.08f, 0.06f, 1.f});
  typed.SetAlignment(engine::ui::TextAlign::MiddleLeft);
  // The typed text and the hint cover nearly the whole field. With their raycasts off, a click
  // passes through to the panel that carries the input field.
  typed.SetRaycastTarget(false);
  auto& hint = ub::MakeText(fieldBack.Owner(), "Placeholder", {{0.5f, 0.5f}, {0, 0}, {720, 80}},
                            loc.Text("uiNamePlaceholder"), 40.f, {0.45f, 0.42f, 0.38f, 1.f});
  hint.SetAlignment(engine::ui::TextAlign::MiddleLeft);
  hint.SetRaycastTarget(false);
  // The field works on these two texts, one for what is typed and one for the hint, which is why
  // they share the same place and size.
  field.textComponent = &typed;
  field.placeholder = &hint;

  // The sex, the picture and start.
  auto& male = ub::MakeButton(panel.Owner(), "Male", {{0.5f, 0.5f}, {150, 30}, {360, 110}}, loc.Text("uiMale"),
                              {0.35f, 0.6f, 0.95f, 0.5f});
  // Both sex buttons start at alpha 0.5, the value the screen uses for a sex that is not chosen.
  auto& female = ub::MakeButton(panel.Owner(), "Female", {{0.5f, 0.5f}, {510, 30}, {360, 110}}, loc.Text("uiFemale"),
                                {0.95f, 0.45f, 0.6f, 0.5f});
  auto& avatar = MakePicture(panel.Owner(), "Avatar", {{0.5f, 0.5f}, {150, -160}, {180, 180}});
  // The second image of the same picture: a render after a choice of sex reaches the HUD card and
  // this panel together.
  picture.avatar.emplace_back(&avatar);
  auto& message = ub::MakeText(panel.Owner(), "Message", {{0.5f, 0.5f}, {500, -160}, {460, 180}}, "", 34.f,
                               {1.f, 0.75f, 0.45f, 1.f});
  message.SetRaycastTarget(false);
  auto& start =
      ub::MakeButton(panel.Owner(), "Start", {{0.5f, 0.5f}, {330, -345}, {560, 110}}, loc.Text("uiStartGame"));
  panel.Owner().SetActive(false);

  // The camera that films the animal for the preview (placed when the screen opens).
  auto& camObj = parts.scene.CreateObject("FirstLaunchCamera");
  auto& cam = camObj.AddComponent<engine::render::Camera>();
  cam.fieldOfView = 38.f;
  cam.nearClip = 0.1f;
  cam.farClip = 80.f;
  // A square target suits the square preview, so the animal is not stretched. If the size changes,
  // the 512s given to the preview below must change with it.
  cam.targetTexture = std::make_shared<engine::render::RenderTexture>(512, 512, 24);
  // Off until the screen opens and off again after Start, so the preview is filmed only while it
  // can be seen.
  cam.SetEnabled(false);
  auto& renderer = engine::render::Renderer::Of(parts.scene.OwnerRuntime());
  preview.SetTexture({"", renderer.NativeTextureId(*cam.targetTexture), 512, 512});
  // The vertical coordinate runs from 1 to 0, which turns the camera's image over; without this
  // the animal would be shown upside down.
  preview.SetUvRect({0.f, 1.f, 1.f, 0.f});

  auto& fade = parts.hubObject.AddComponent<GUITextFadeOut>();
  fade.textUI = &message;
  fade.objectToFade = &message.Owner();

  // The component sits on the hub's object and not on the panel, so it stays active while the
  // panel is hidden and can open it.
  auto& screen = parts.hubObject.AddComponent<CustomizationSexAndName>();
  screen.cameraAvatar = &cam;
  screen.time = &parts.time;
  screen.customizationMenu = &panel.Owner();
  // The card is looked up by name at this moment, so it has to be on the canvas before this
  // function runs. If it is not found, the reference stays unset and the screen opens without
  // holding a card back.
  if (engine::SceneNode* card = parts.canvas.Node().Find("ControlsCard")) screen.controlsCard = &card->Owner();
  screen.input = &field;
  screen.male = &male;
  screen.female = &female;
  screen.startGame = &start;
  screen.textMessage = &fade;
  screen.charInfo = player.FindComponent<CharacterComponentInfo>();
  screen.playerCust = &picture;
  // The request is read once, while the scene is being built; setting it later does not reach this
  // screen.
  screen.askOnFirstLaunch = FirstLaunchRequest::Of(parts.scene.OwnerRuntime()).fromMenu;

  // The preview turns the animal itself.
  auto& turn = panel.Owner().AddComponent<CustomizationCharacterRotation>();
  // Each hold button shares its object with an ordinary button, which gives the look and the area
  // to press, while the hold button reports press and release.
  turn.leftButton = &turnLeft.Owner().AddComponent<HoldButton>();
  turn.rightButton = &turnRight.Owner().AddComponent<HoldButton>();
  // No fixed node is set to turn, only the character, so a model swapped in later is turned as
  // well.
  turn.character = player.FindComponent<CharacterComponentInfo>();
  return screen;
}

}  // namespace Thornquill::Game
