// Navigation workloads, each run on raw Recast/Detour and through engine/nav in the same
// program, so that "layer/<name>" against "<name>" is what the layer costs.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <glm/vec3.hpp>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/ReferenceWorkload.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"

namespace {

using Rng = bench_support::WorkloadRng;

// An obstacle's footprint on the ground plane. The height is not stored: wherever a solid is made
// from it, it spans 0 to 3 m.
struct Box {
  float x0, x1, z0, z1;
};

// The single input of both sides: triangles and boxes for raw Recast, and the same geometry as a
// NavSource for the layer. A change to one form must be made in the other too, or the paired
// timings stop being comparable.
struct Workload {
  std::vector<glm::vec3> verts;
  std::vector<int> tris;
  std::vector<Box> boxes;
  engine::NavSource source;

  Workload() {
    bench_support::AppendGroundMesh(verts, tris);
    // The fixed seed makes the obstacles the same in every run. The order of the four draws per
    // box matters as well, since swapping two of them would move every box.
    Rng r(6000);
    for (int k = 0; k < 200; ++k) {
      const float wx = r.U(2, 8);
      const float wz = r.U(2, 8);
      const float cx = r.U(-95, 95);
      const float cz = r.U(-95, 95);
      Box b{cx - wx / 2, cx + wx / 2, cz - wz / 2, cz + wz / 2};
      boxes.push_back(b);
      const int base = static_cast<int>(verts.size());
      // The bits of v pick the corner: v = 5 (binary 101) is x1, y = 0, z1. The face table below
      // relies on this numbering, and base shifts its indices to this box's own eight vertices.
      for (int v = 0; v < 8; ++v) verts.push_back({v & 1 ? b.x1 : b.x0, v & 2 ? 3.f : 0.f, v & 4 ? b.z1 : b.z0});
      // Outward winding (x = bit 0, y = bit 1, z = bit 2).
      const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
      for (auto& f : faces)
        for (int i : f) tris.push_back(base + i);
      source.solids.push_back({{b.x0, 0.f, b.z0}, {b.x1, 3.f, b.z1}, {}, false});
    }
    source.vertices = verts;
    source.indices = tris;
  }
  // Tests the footprint widened by grow on each side, edges excluded. With x from 10 to 14 and
  // grow 1, x = 14.5 can be inside but x = 15 is not.
  bool InObstacle(float x, float z, float grow) const {
    for (const Box& b : boxes)
      if (x > b.x0 - grow && x < b.x1 + grow && z > b.z0 - grow && z < b.z1 + grow) return true;
    return false;
  }
  // Draws points until one lies at least 1 m clear of every box. The number of draws depends on
  // the boxes, so equal seeds give equal points only while the obstacles stay the same.
  glm::vec3 NavigablePoint(Rng& r) const {
    for (;;) {
      const float x = r.U(-99, 99);
      const float z = r.U(-99, 99);
      if (!InObstacle(x, z, 1.f)) return {x, 0.f, z};
    }
  }
  // Built on the first call and kept until the program ends, so all benchmarks read the same
  // geometry.
  static const Workload& Get() {
    static Workload w;
    return w;
  }
};

// ---- raw Recast/Detour ----------------------------------------------------------------------
dtNavMesh* RawBuild() {
  const Workload& w = Workload::Get();
  // Reads the vectors as one flat x, y, z array, which needs glm::vec3 to be three floats without
  // padding.
  const float* verts = reinterpret_cast<const float*>(w.verts.data());
  const int nv = static_cast<int>(w.verts.size()), nt = static_cast<int>(w.tris.size() / 3);
  rcContext ctx(false);
  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  // Cells are 0.3 m wide and 0.2 m high, and the walkable limits below count cells: height 10 is 2
  // m, climb 2 is 0.4 m, radius 2 is 0.6 m. The edge length of 40 is 12 m. A new cell size
  // therefore changes all of these unless they are rescaled.
  cfg.cs = 0.3f;
  cfg.ch = 0.2f;
  cfg.walkableSlopeAngle = 45;
  cfg.walkableHeight = 10;
  cfg.walkableClimb = 2;
  cfg.walkableRadius = 2;
  cfg.maxEdgeLen = 40;
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 64;
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = 1.8f;
  cfg.detailSampleMaxError = 0.2f;
  rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  rcHeightfield* hf = rcAllocHeightfield();
  rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  // Starts as all zero, which is RC_NULL_AREA. The next call only marks triangles that are flat
  // enough, so steep ones keep this value.
  std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, w.tris.data(), nt, areas.data());
  rcRasterizeTriangles(&ctx, verts, nv, w.tris.data(), areas.data(), nt, *hf, cfg.walkableClimb);
  // This filter can make spans walkable again, while the two after it take spans away. Run last,
  // it could bring back ledges or low gaps they had removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
  rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
  // The boxes are hollow shells, and 3 m inside is 15 cells, more than the 10 needed to stand.
  // Clearing from -1 to 4 m removes both the space inside and the flat roof. It follows the
  // erosion, so the cleared footprint is not widened by another 0.6 m.
  for (const Box& b : w.boxes) {
    const float lo[3] = {b.x0, -1.f, b.z0}, hi[3] = {b.x1, 4.f, b.z1};
    rcMarkBoxArea(&ctx, lo, hi, RC_NULL_AREA, *chf);
  }
  rcBuildDistanceField(&ctx, *chf);
  rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
  rcContourSet* cset = rcAllocContourSet();
  rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset, RC_CONTOUR_TESS_WALL_EDGES);
  rcPolyMesh* pm = rcAllocPolyMesh();
  rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pm);
  rcPolyMeshDetail* dm = rcAllocPolyMeshDetail();
  rcBuildPolyMeshDetail(&ctx, *pm, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dm);
  for (int i = 0; i < pm->npolys; ++i) {
    // Detour's default query filter skips polygons whose flags are 0, so every polygon needs a bit
    // set or no query would find it.
    if (pm->areas[i] == RC_WALKABLE_AREA) pm->areas[i] = 0;
    pm->flags[i] = 0x01;
  }
  dtNavMeshCreateParams p;
  std::memset(&p, 0, sizeof(p));
  p.verts = pm->verts;
  p.vertCount = pm->nverts;
  p.polys = pm->polys;
  p.polyAreas = pm->areas;
  p.polyFlags = pm->flags;
  p.polyCount = pm->npolys;
  p.nvp = pm->nvp;
  p.detailMeshes = dm->meshes;
  p.detailVerts = dm->verts;
  p.detailVertsCount = dm->nverts;
  p.detailTris = dm->tris;
  p.detailTriCount = dm->ntris;
  // Detour takes these three in metres, unlike the cell counts in cfg. The 0.5 m radius is the
  // agents' own; the surface was eroded by 0.6 m.
  p.walkableHeight = 2;
  p.walkableRadius = 0.5f;
  p.walkableClimb = 0.4f;
  rcVcopy(p.bmin, pm->bmin);
  rcVcopy(p.bmax, pm->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  dtCreateNavMeshData(&p, &data, &size);
  // Everything in between is freed once the data is made, as the layer does (freeing the
  // height field early hands its pages back and makes the next build fault them in again).
  rcFreePolyMeshDetail(dm);
  rcFreePolyMesh(pm);
  rcFreeContourSet(cset);
  rcFreeCompactHeightfield(chf);
  rcFreeHeightField(hf);
  dtNavMesh* nav = dtAllocNavMesh();
  // The flag hands data over to the navmesh, which frees it in dtFreeNavMesh. It must not be freed
  // here, and the caller owns the returned mesh.
  nav->init(data, size, DT_TILE_FREE_DATA);
  return nav;
}

// Minor page faults of the process so far: how often a build touched memory the system had
// to hand it afresh.
long PageFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

void RawNavmeshBuild(benchmark::State& st) {
  // Each new navmesh replaces the previous one once it is built, as the layer's does.
  dtNavMesh* previous = nullptr;
  const long faults = PageFaults();
  for (auto _ : st) {
    dtNavMesh* nav = RawBuild();
    benchmark::DoNotOptimize(nav);
    dtFreeNavMesh(previous);
    previous = nav;
  }
  // Read before the last mesh is freed and before the extra build below, so only faults from the
  // timed loop are averaged.
  st.counters["page_faults"] =
      benchmark::Counter(static_cast<double>(PageFaults() - faults), benchmark::Counter::kAvgIterations);
  dtFreeNavMesh(previous);
  // One more build, outside the timing, supplies the mesh for the statistics.
  dtNavMesh* nav = RawBuild();
  // The cast selects the const overload of getTile, as the other one is private. The mesh was set
  // up from a single block of data, so tile 0 is the only one.
  const dtMeshTile* t = static_cast<const dtNavMesh*>(nav)->getTile(0);
  int inObstacle = 0, above = 0;
  for (int i = 0; i < t->header->polyCount; ++i) {
    const dtPoly& poly = t->polys[i];
    glm::vec3 c(0.f);
    for (int k = 0; k < poly.vertCount; ++k)
      c += glm::vec3(t->verts[poly.verts[k] * 3], t->verts[poly.verts[k] * 3 + 1], t->verts[poly.verts[k] * 3 + 2]);
    c /= float(poly.vertCount);
    // Judges each polygon by the average of its corners. One left on a box roof at 3 m would count
    // as above 1 m, and also as in an obstacle if its centre lies within the footprint.
    inObstacle += Workload::Get().InObstacle(c.x, c.z, 0.f);
    above += c.y > 1.f;
  }
  st.counters["polys"] = t->header->polyCount;
  st.counters["verts"] = t->header->vertCount;
  st.counters["detail_tris"] = t->header->detailTriCount;
  st.counters["tile_bytes"] = t->dataSize;
  st.counters["polys_in_obstacles"] = inObstacle;
  st.counters["polys_above_1m"] = above;
  dtFreeNavMesh(nav);
}

// The layer's counterpart of RawNavmeshBuild. The runtime is created before the loop, so only
// Build is timed, and the shared counter names let the two results be set side by side.
void LayerNavmeshBuild(benchmark::State& st) {
  engine::Runtime rt;
  auto& nav = rt.Service<engine::NavMesh>();
  const long faults = PageFaults();
  for (auto _ : st) {
    bool ok = nav.Build(Workload::Get().source);
    benchmark::DoNotOptimize(ok);
  }
  st.counters["page_faults"] =
      benchmark::Counter(static_cast<double>(PageFaults() - faults), benchmark::Counter::kAvgIterations);
  const auto& b = nav.LastBuild();
  st.counters["polys"] = b.polygons;
  st.counters["verts"] = b.vertices;
  st.counters["detail_tris"] = b.detailTriangles;
  st.counters["tile_bytes"] = b.dataBytes;
  int inObstacle = 0;  // obstacle centres the surface reaches (0: solid)
  for (const Box& bx : Workload::Get().boxes)
    inObstacle += nav.SamplePosition({(bx.x0 + bx.x1) / 2, 1.5f, (bx.z0 + bx.z1) / 2}, 0.4f).has_value();
  st.counters["obstacle_centres_walkable"] = inObstacle;
}

std::vector<std::pair<glm::vec3, glm::vec3>> PathPairs() {
  Rng r(7000);
  std::vector<std::pair<glm::vec3, glm::vec3>> pairs;
  for (int i = 0; i < 1000; ++i) {
    // Two named locals fix the order of the draws. As arguments of one call they could be
    // evaluated in either order, which might swap start and end.
    glm::vec3 s = Workload::Get().NavigablePoint(r);
    glm::vec3 e = Workload::Get().NavigablePoint(r);
    pairs.emplace_back(s, e);
  }
  return pairs;
}

void RawPathQueries(benchmark::State& st) {
  dtNavMesh* nav = RawBuild();
  dtNavMeshQuery* q = dtAllocNavMeshQuery();
  // The search may use 2048 nodes. A search that needs more gives the best path found so far and
  // sets DT_OUT_OF_NODES, counted below.
  q->init(nav, 2048);
  dtQueryFilter filter;
  const auto pairs = PathPairs();
  const float ext[3] = {2, 4, 2};
  int complete = 0, partial = 0, oon = 0;
  double polys = 0, pts = 0;
  for (auto _ : st) {
    // Reset for each iteration, so the reported counts describe one pass over the 1000 pairs and
    // do not grow with the number of iterations.
    complete = partial = oon = 0;
    polys = pts = 0;
    for (auto& [s, e] : pairs) {
      dtPolyRef sr, er;
      float sp[3], ep[3];
      q->findNearestPoly(&s.x, ext, &filter, &sr, sp);
      q->findNearestPoly(&e.x, ext, &filter, &er, ep);
      dtPolyRef path[256];
      int n = 0;
      dtStatus status = q->findPath(sr, er, sp, ep, &filter, path, &n, 256);
      if (n == 0) continue;
      oon += dtStatusDetail(status, DT_OUT_OF_NODES);
      // A path that stops short of the end polygon is partial. Its end point is moved onto the
      // last polygon reached, so that the straight path is drawn to a place the corridor contains.
      if (path[n - 1] != er) {
        ++partial;
        q->closestPointOnPoly(path[n - 1], ep, ep, nullptr);
      } else {
        ++complete;
      }
      float straight[256 * 3];
      int ns = 0;
      q->findStraightPath(sp, ep, path, n, straight, nullptr, nullptr, &ns, 256, 0);
      polys += n;
      pts += ns;
    }
    benchmark::DoNotOptimize(pts);
  }
  st.counters["complete"] = complete;
  st.counters["partial"] = partial;
  st.counters["out_of_nodes"] = oon;
  // Divides by all 1000 pairs, so a pair without a path counts as zero polygons and zero points.
  st.counters["path_polys_avg"] = polys / 1000.0;
  st.counters["straight_pts_avg"] = pts / 1000.0;
  dtFreeNavMeshQuery(q);
  dtFreeNavMesh(nav);
}

void LayerPathQueries(benchmark::State& st) {
  engine::Runtime rt;
  auto& nav = rt.Service<engine::NavMesh>();
  nav.Build(Workload::Get().source);
  const auto pairs = PathPairs();
  std::vector<glm::vec3> corners;
  int complete = 0, partial = 0, oon = 0;
  double polys = 0, pts = 0;
  for (auto _ : st) {
    complete = partial = oon = 0;
    polys = pts = 0;
    for (auto& [s, e] : pairs) {
      engine::NavMesh::PathStats ps;
      const auto status = nav.CalculatePath(s, e, corners, &ps);
      // Mirrors the raw side, where a pair with an empty path is left out of every count.
      if (status == engine::NavPathStatus::Invalid) continue;
      complete += status == engine::NavPathStatus::Complete;
      partial += status == engine::NavPathStatus::Partial;
      oon += ps.outOfNodes;
      polys += ps.polygons;
      pts += static_cast<double>(corners.size());
    }
    benchmark::DoNotOptimize(pts);
  }
  st.counters["complete"] = complete;
  st.counters["partial"] = partial;
  st.counters["out_of_nodes"] = oon;
  st.counters["path_polys_avg"] = polys / 1000.0;
  st.counters["straight_pts_avg"] = pts / 1000.0;
}

// Horizontal distance only, so a height difference between an agent and its target cannot delay
// arrival.
float DistXZ(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }
float DistXZ(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

void RawCrowd(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  dtNavMesh* nav = RawBuild();
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(n, 0.5f, nav);
  dtObstacleAvoidanceParams params;
  // Starts from Detour's defaults and replaces only the bias and the three sampling values, given
  // in levels as divisions, rings and depth. Agents use slot 3, which is {7, 3, 3}, the densest of
  // the four.
  std::memcpy(&params, crowd->getObstacleAvoidanceParams(0), sizeof(params));
  const unsigned char levels[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    params.velBias = 0.5f;
    params.adaptiveDivs = levels[i][0];
    params.adaptiveRings = levels[i][1];
    params.adaptiveDepth = levels[i][2];
    crowd->setObstacleAvoidanceParams(i, &params);
  }
  dtCrowdAgentParams ap;
  std::memset(&ap, 0, sizeof(ap));
  ap.radius = 0.5f;
  ap.height = 2;
  ap.maxAcceleration = 8;
  ap.maxSpeed = 3.5f;
  ap.collisionQueryRange = 6;
  ap.pathOptimizationRange = 15;
  ap.updateFlags =
      DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
  ap.obstacleAvoidanceType = 3;
  ap.separationWeight = 2;
  const dtNavMeshQuery* q = crowd->getNavMeshQuery();
  std::vector<Rng> rngs;
  // Each agent has its own generator, so the targets it draws do not depend on when other agents
  // ask for theirs. LayerCrowd uses the same seeds.
  for (int i = 0; i < n; ++i) rngs.emplace_back(8000u + static_cast<unsigned>(i));
  // Draws points until one has a polygon within the crowd's own search box. A ref of 0 means none
  // was found; otherwise out holds the point on the surface.
  auto snap = [&](Rng& r, dtPolyRef& ref, float* out) {
    for (;;) {
      glm::vec3 p = Workload::Get().NavigablePoint(r);
      q->findNearestPoly(&p.x, crowd->getQueryHalfExtents(), crowd->getFilter(0), &ref, out);
      if (ref) return;
    }
  };
  for (int i = 0; i < n; ++i) {
    dtPolyRef ref;
    float p[3];
    snap(rngs[static_cast<std::size_t>(i)], ref, p);
    const int idx = crowd->addAgent(p, &ap);
    snap(rngs[static_cast<std::size_t>(i)], ref, p);
    crowd->requestMoveTarget(idx, ref, p);
  }
  int retargets = 0;
  auto scan = [&] {
    for (int i = 0; i < n; ++i) {
      const dtCrowdAgent* ag = crowd->getAgent(i);
      if (!ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
      bool again = ag->targetState == DT_CROWDAGENT_TARGET_FAILED;
      // Requests still being worked out are left alone. An agent has arrived when it is within 1 m
      // of its target, has no corners left, or is within 1 m of the path's last corner; that last
      // test covers paths that end short of the target.
      if (ag->targetState == DT_CROWDAGENT_TARGET_VALID)
        again = DistXZ(ag->npos, ag->targetPos) < 1.f || ag->ncorners == 0 ||
                ((ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) &&
                 DistXZ(ag->npos, &ag->cornerVerts[(ag->ncorners - 1) * 3]) < 1.f);
      if (!again) continue;
      dtPolyRef ref;
      float p[3];
      snap(rngs[static_cast<std::size_t>(i)], ref, p);
      crowd->requestMoveTarget(i, ref, p);
      ++retargets;
    }
  };
  // Two simulated seconds pass untimed, so the measurement starts with a crowd already under way.
  // The retarget count is then cleared to cover the timed updates alone.
  for (int i = 0; i < 100; ++i) {
    crowd->update(1.f / 50.f, nullptr);
    scan();
  }
  retargets = 0;
  double samples = 0;
  for (auto _ : st) {
    crowd->update(1.f / 50.f, nullptr);
    scan();
    samples += crowd->getVelocitySampleCount();
  }
  int idle = 0;
  for (int i = 0; i < n; ++i) {
    const dtCrowdAgent* ag = crowd->getAgent(i);
    idle += std::hypot(ag->vel[0], ag->vel[2]) < 0.1f;
  }
  st.counters["retargets"] = retargets;
  st.counters["vel_samples_avg"] = samples / static_cast<double>(st.iterations());
  st.counters["idle_end"] = idle;
  // The crowd refers to the navmesh, so it goes first.
  dtFreeCrowd(crowd);
  dtFreeNavMesh(nav);
}

void LayerCrowd(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  engine::Runtime rt;
  auto& nav = rt.Service<engine::NavMesh>();
  nav.Build(Workload::Get().source);
  nav.SetCrowdCapacity(n);
  nav.SetSearchExtents({1.f, 0.75f, 1.f});  // the crowd's own placement box, as the raw side snaps
  std::vector<Rng> rngs;
  for (int i = 0; i < n; ++i) rngs.emplace_back(8000u + static_cast<unsigned>(i));
  std::vector<engine::NavAgent*> agents;
  // Draws new points until the agent accepts one, as snap does on the raw side.
  auto target = [&](engine::NavAgent& a, Rng& r) {
    while (!a.SetDestination(Workload::Get().NavigablePoint(r))) {
    }
  };
  for (int i = 0; i < n; ++i) {
    Rng& r = rngs[static_cast<std::size_t>(i)];
    auto& o = rt.CreateObject("walker");
    o.Node().SetPosition(Workload::Get().NavigablePoint(r));
    auto& a = o.AddComponent<engine::NavAgent>();
    while (!a.IsOnNavMesh()) a.Warp(Workload::Get().NavigablePoint(r));
    target(a, r);
    agents.push_back(&a);
  }
  int retargets = 0;
  auto scan = [&] {
    for (std::size_t i = 0; i < agents.size(); ++i) {
      engine::NavAgent& a = *agents[i];
      if (!a.IsOnNavMesh()) continue;
      const engine::NavAgentPath s = a.PathState();
      bool again = s == engine::NavAgentPath::Failed;
      // Complete and Partial together stand for Detour's valid target state, and the arrival tests
      // match those in RawCrowd. If the two differed, the sides would retarget at different rates
      // and do unequal work.
      if (s == engine::NavAgentPath::Complete || s == engine::NavAgentPath::Partial) {
        const glm::vec3 at = a.NextPosition();
        const int nc = a.CornerCount();
        again =
            DistXZ(at, a.Destination()) < 1.f || nc == 0 || (a.LastCornerIsEnd() && DistXZ(at, a.Corner(nc - 1)) < 1.f);
      }
      if (!again) continue;
      target(a, rngs[i]);
      ++retargets;
    }
  };
  for (int i = 0; i < 100; ++i) {
    nav.Update(1.f / 50.f);
    scan();
  }
  retargets = 0;
  double samples = 0;
  for (auto _ : st) {
    nav.Update(1.f / 50.f);
    scan();
    samples += nav.LastVelocitySamples();
  }
  int idle = 0;
  for (auto* a : agents) idle += std::hypot(a->Velocity().x, a->Velocity().z) < 0.1f;
  st.counters["retargets"] = retargets;
  st.counters["vel_samples_avg"] = samples / static_cast<double>(st.iterations());
  st.counters["idle_end"] = idle;
}

}  // namespace

BENCHMARK(RawNavmeshBuild)->Name("navmesh_build")->Unit(benchmark::kMillisecond);
BENCHMARK(LayerNavmeshBuild)->Name("layer/navmesh_build")->Unit(benchmark::kMillisecond);
BENCHMARK(RawPathQueries)->Name("path_queries/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(LayerPathQueries)->Name("layer/path_queries/1000")->Unit(benchmark::kMicrosecond);
// A crowd's state carries over from one iteration to the next, so the count is fixed: both sides
// simulate the same 1000 updates, or 20 s, and their retarget and idle counts can be compared.
BENCHMARK(RawCrowd)->Name("crowd")->Arg(100)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayerCrowd)->Name("layer/crowd")->Arg(100)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawCrowd)->Name("crowd")->Arg(200)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayerCrowd)->Name("layer/crowd")->Arg(200)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Written out in place of BENCHMARK_MAIN so that the console log level is set before any benchmark
// runs. An unknown argument ends the program with 1 and nothing is measured.
int main(int argc, char** argv) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
