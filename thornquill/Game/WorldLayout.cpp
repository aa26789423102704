/*
 * Turns a JSON world file into a filled WorldLayout, checking values as it reads them. The world
 * size is read first, because half of it gives the bounds that every later ground position is
 * tested against. The size and the spawn position are read without a fallback, while each of the
 * object lists may be absent and then stays empty. Entries are built one at a time and added only
 * after their checks, so a failed check ends the load with an error instead of returning a partly
 * filled layout.
 */
#include "thornquill/Game/WorldLayout.h"

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Game {

using Utils::ContentNode;

WorldLayout WorldLayout::Load(const std::filesystem::path& file) {
  const nlohmann::json doc = ContentNode::ParseFile(file);
  const ContentNode root(doc, file.filename().string(), "");
  WorldLayout w;
  w.size = root["size"].Vec2();
  if (w.size.x < 10.f || w.size.y < 10.f || w.size.x > 5000.f || w.size.y > 5000.f)
    root["size"].Fail("the world must be from 10 to 5000 m on each side");
  w.grassColor = root.Color("grassColor", w.grassColor);
  // The world is centred on the origin: a size of 300 by 300 allows -150 to 150 on both axes,
  // edges included.
  const glm::vec2 half = w.size * 0.5f;
  auto inside = [&](const ContentNode& n) {
    const glm::vec2 p = n.Vec2();
    if (p.x < -half.x || p.x > half.x || p.y < -half.y || p.y > half.y) n.Fail("lies outside the world");
    return p;
  };
  const ContentNode spawn = root["spawn"];
  w.spawnPosition = spawn["position"].Vec3();
  // The spawn is a 3D point, so its X and Z are packed into a temporary two-number array to pass
  // the same ground check. The path text is given by hand so that an error still names
  // spawn.position. The height is not checked.
  inside(ContentNode(nlohmann::json::array({w.spawnPosition.x, w.spawnPosition.z}), file.filename().string(), "spawn.position"));
  w.spawnYaw = spawn.Float("yaw", 0.f);

  if (auto roads = root.Optional("roads"))
    for (auto& n : roads->Items()) {
      Road r;
      r.from = inside(n["from"]);
      r.to = inside(n["to"]);
      r.width = n.Float("width", r.width);
      r.pavement = n.Float("pavement", r.pavement);
      // A road needs a carriageway, but a pavement of 0 is accepted and means none.
      if (r.width <= 0.f || r.pavement < 0.f) n.Fail("widths must be positive");
      w.roads.push_back(r);
    }
  if (auto items = root.Optional("crossings"))
    for (auto& n : items->Items())
      w.crossings.push_back({inside(n["position"]), n.Float("yaw", 0.f), n.Float("length", 8.f)});
  if (auto items = root.Optional("houses"))
    for (auto& n : items->Items()) {
      House h;
      h.id = n.String("id", "");
      // The bounds check covers this point alone; the size and yaw read below play no part in it.
      h.position = inside(n["position"]);
      h.size = n["size"].Vec3();
      if (h.size.x <= 0.f || h.size.y <= 0.f || h.size.z <= 0.f) n["size"].Fail("every side must be positive");
      h.yaw = n.Float("yaw", 0.f);
      h.wallColor = n.Color("wallColor", h.wallColor);
      h.roofColor = n.Color("roofColor", h.roofColor);
      w.houses.push_back(h);
    }
  if (auto items = root.Optional("gardens"))
    for (auto& n : items->Items()) {
      Garden g;
      g.min = inside(n["min"]);
      g.max = inside(n["max"]);
      // Equal values fail too, so a garden always has some area.
      if (g.min.x >= g.max.x || g.min.y >= g.max.y) n.Fail("min must be below max on both axes");
      g.fenceHeight = n.Float("fenceHeight", g.fenceHeight);
      // Without a gate of its own, the gap goes to the middle of the min.y side: min (10, 20) and
      // max (30, 40) give (20, 20).
      g.gate = n.Has("gate") ? inside(n["gate"]) : glm::vec2((g.min.x + g.max.x) * 0.5f, g.min.y);
      g.color = n.Color("color", g.color);
      w.gardens.push_back(g);
    }
  if (auto items = root.Optional("trees"))
    for (auto& n : items->Items()) w.trees.push_back({inside(n["position"]), n.Float("height", 6.f), n.Float("crown", 2.5f)});
  if (auto items = root.Optional("benches"))
    for (auto& n : items->Items()) w.benches.push_back({inside(n["position"]), n.Float("yaw", 0.f)});
  if (auto items = root.Optional("paths"))
    for (auto& n : items->Items()) {
      Path p;
      for (auto& pt : n["points"].Items()) p.points.push_back(inside(pt));
      if (p.points.size() < 2) n["points"].Fail("a path needs at least 2 points");
      p.width = n.Float("width", p.width);
      w.paths.push_back(std::move(p));
    }
  if (auto items = root.Optional("water"))
    for (auto& n : items->Items()) {
      Water water;
      // Points keep the file's order. Their number is checked after the loop, once each has passed
      // the bounds check.
      for (auto& pt : n["outline"].Items()) water.outline.push_back(inside(pt));
      if (water.outline.size() < 3) n["outline"].Fail("an outline needs at least 3 points");
      water.surfaceY = n.Float("surfaceY", water.surfaceY);
      water.depth = n.Float("depth", water.depth);
      if (water.depth <= 0.f) n["depth"].Fail("must be positive");
      w.water.push_back(std::move(water));
    }
  if (auto items = root.Optional("props"))
    for (auto& n : items->Items()) {
      Prop p;
      p.type = n["type"].String();
      if (p.type.empty()) n["type"].Fail("must name a prop");
      p.position = inside(n["position"]);
      p.yaw = n.Float("yaw", 0.f);
      w.props.push_back(std::move(p));
    }
  if (auto items = root.Optional("entrances"))
    for (auto& n : items->Items()) {
      Entrance e;
      e.scene = n["scene"].String();
      if (e.scene.empty()) n["scene"].Fail("must name the area scene");
      e.position = inside(n["position"]);
      e.yaw = n.Float("yaw", 0.f);
      w.entrances.push_back(std::move(e));
    }
  return w;
}

}  // namespace Thornquill::Game
