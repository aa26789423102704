#include "engine/nav/NavMesh.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "vertex arrays are handed to Recast as floats");

namespace engine {
namespace nav_detail {

namespace {

constexpr int kMaxPathPolys = 256;
constexpr int kQueryNodes = 2048;
constexpr float kInf = std::numeric_limits<float>::infinity();

glm::vec3 V(const float* p) { return {p[0], p[1], p[2]}; }

template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* x) : p(x) {}
  ~Owned() { Free(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
};

// 2D convex hull (x, z) of a few points, as 3D points at y = 0.
std::vector<glm::vec3> HullXZ(std::vector<glm::vec3> pts) {
  std::sort(pts.begin(), pts.end(),
            [](const glm::vec3& a, const glm::vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto cross = [](const glm::vec3& o, const glm::vec3& a, const glm::vec3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  std::vector<glm::vec3> h(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k > 0 ? k - 1 : 0);
  for (auto& p : h) p.y = 0.f;
  return h;
}

}  // namespace

struct NavImpl {
  NavMesh* owner = nullptr;
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  int capacity = 128;
  NavBuildSettings settings;
  NavMesh::BuildInfo info;
  std::vector<NavAgent*> agents;
  dtQueryFilter filter;
  bool shuttingDown = false;

  ~NavImpl() { FreeAll(); }

  void FreeAll() {
    dtFreeCrowd(crowd);
    crowd = nullptr;
    dtFreeNavMeshQuery(query);
    query = nullptr;
    dtFreeNavMesh(nav);
    nav = nullptr;
  }

  // ---- building -------------------------------------------------------------------------
  bool BuildData(const NavSource& src, const NavBuildSettings& s, unsigned char*& data, int& size,
                 NavMesh::BuildInfo& out, std::string& error) {
    const int nv = static_cast<int>(src.vertices.size());
    const int nt = static_cast<int>(src.indices.size() / 3);
    if (nt == 0 || src.indices.size() % 3 != 0) {
      error = "no triangles";
      return false;
    }
    for (int i : src.indices)
      if (i < 0 || i >= nv) {
        error = "a triangle index is outside the vertex list";
        return false;
      }
    if (!std::all_of(src.vertices.begin(), src.vertices.end(), [](const glm::vec3& v) { return math::Finite(v); })) {
      error = "a vertex is not a finite number";
      return false;
    }
    if (!(s.cellSize > 0.f) || !(s.cellHeight > 0.f) || !(s.agentHeight > 0.f) || s.agentRadius < 0.f ||
        s.agentMaxClimb < 0.f || s.vertsPerPoly < 3 || s.vertsPerPoly > DT_VERTS_PER_POLYGON) {
      error = "unusable settings (cell sizes and agent height must be positive, 3..6 vertices per polygon)";
      return false;
    }
    const float* verts = reinterpret_cast<const float*>(src.vertices.data());
    const int* tris = src.indices.data();

    rcContext ctx(false);
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs + 1e-4f);
    cfg.maxSimplificationError = s.edgeMaxError;
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = s.vertsPerPoly;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f * cfg.cs ? 0.f : s.detailSampleDistance;
    cfg.detailSampleMaxError = s.detailSampleMaxError;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > s.maxGridSide || cfg.height > s.maxGridSide) {
      error =
          fmt::format("the grid would be {} x {} cells (at most {} per side)", cfg.width, cfg.height, s.maxGridSide);
      return false;
    }
    out.gridWidth = cfg.width;
    out.gridHeight = cfg.height;
    out.boundsMin = V(cfg.bmin);
    out.boundsMax = V(cfg.bmax);

    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
      error = "out of memory for the height field";
      return false;
    }
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris, nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris, areas.data(), nt, *solid, cfg.walkableClimb)) {
      error = "rasterising the triangles failed";
      return false;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
      error = "building the compact height field failed";
      return false;
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
      error = "eroding the walkable area failed";
      return false;
    }
    if (s.solidBoxes)
      for (const NavSolidVolume& v : src.solids) {
        // From a metre below to a metre above: neither inside nor roof is walkable; or up to
        // just under the roof, which a climbing agent could not reach from inside anyway.
        const float top = v.roofWalkable ? v.bmax.y - s.agentMaxClimb - s.cellHeight : v.bmax.y + 1.f;
        if (top <= v.bmin.y - 1.f) continue;
        float lo[3] = {v.bmin.x, v.bmin.y - 1.f, v.bmin.z}, hi[3] = {v.bmax.x, top, v.bmax.z};
        if (v.footprint.size() >= 3)
          rcMarkConvexPolyArea(&ctx, reinterpret_cast<const float*>(v.footprint.data()),
                               static_cast<int>(v.footprint.size()), lo[1], hi[1], RC_NULL_AREA, *chf);
        else
          rcMarkBoxArea(&ctx, lo, hi, RC_NULL_AREA, *chf);
      }
    if (!rcBuildDistanceField(&ctx, *chf) || !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
      error = "building the regions failed";
      return false;
    }
    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset, RC_CONTOUR_TESS_WALL_EDGES)) {
      error = "building the contours failed";
      return false;
    }
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
      error = "building the polygon mesh failed";
      return false;
    }
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
      error = "building the detail mesh failed";
      return false;
    }
    if (pmesh->npolys == 0) {
      error = "nothing is walkable";
      return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i) {
      if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = NavMesh::kWalkableArea;
      pmesh->flags[i] = static_cast<unsigned short>(1u << pmesh->areas[i]);
    }
    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof(p));
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
      error = "creating the navigation data failed (too many vertices?)";
      return false;
    }
    out.polygons = pmesh->npolys;
    out.vertices = pmesh->nverts;
    out.detailTriangles = dmesh->ntris;
    out.dataBytes = size;
    return true;
  }

  bool Build(const NavSource& src, const NavBuildSettings& s) {
    const auto t0 = std::chrono::steady_clock::now();
    unsigned char* data = nullptr;
    int size = 0;
    NavMesh::BuildInfo bi;
    std::string error;
    if (!BuildData(src, s, data, size, bi, error)) {
      Log::Error("Navigation mesh not built: {} ({} vertices, {} triangles); the previous one is kept", error,
                 src.vertices.size(), src.indices.size() / 3);
      return false;
    }
    dtNavMesh* newNav = dtAllocNavMesh();
    if (!newNav || dtStatusFailed(newNav->init(data, size, DT_TILE_FREE_DATA))) {
      dtFree(data);
      dtFreeNavMesh(newNav);
      Log::Error("Navigation mesh not built: the navigation data was refused; the previous one is kept");
      return false;
    }
    dtNavMeshQuery* newQuery = dtAllocNavMeshQuery();
    newQuery->init(newNav, kQueryNodes);
    // Agents leave the old surface and stand on the new one where they are.
    for (NavAgent* a : agents) Unplace(*a);
    FreeAll();
    nav = newNav;
    query = newQuery;
    settings = s;
    MakeCrowd();
    for (NavAgent* a : agents) PlaceAt(*a, a->Node().Position(), true);
    bi.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    info = bi;
    Log::Info("Navigation mesh built in {:.1f} ms: {} polygons from {} triangles ({} x {} cells)", bi.milliseconds,
              bi.polygons, src.indices.size() / 3, bi.gridWidth, bi.gridHeight);
    return true;
  }

  // ---- the crowd ------------------------------------------------------------------------
  void MakeCrowd() {
    dtFreeCrowd(crowd);
    crowd = dtAllocCrowd();
    crowd->init(capacity, settings.agentRadius, nav);
    dtObstacleAvoidanceParams p;
    std::memcpy(&p, crowd->getObstacleAvoidanceParams(0), sizeof(p));
    const unsigned char levels[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
      p.velBias = 0.5f;
      p.adaptiveDivs = levels[i][0];
      p.adaptiveRings = levels[i][1];
      p.adaptiveDepth = levels[i][2];
      crowd->setObstacleAvoidanceParams(i, &p);
    }
  }

  static dtCrowdAgentParams Params(const NavAgent& a) {
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof(p));
    p.radius = a.radius_;
    p.height = a.height_;
    p.maxAcceleration = a.acceleration_;
    p.maxSpeed = a.speed_;
    p.collisionQueryRange = a.radius_ * 12.f;
    p.pathOptimizationRange = a.radius_ * 30.f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (a.avoidance_ > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = static_cast<unsigned char>(std::clamp(a.avoidance_, 0, 3));
    p.separationWeight = 2.f;
    p.queryFilterType = 0;
    return p;
  }

  const dtCrowdAgent* AgentOf(const NavAgent& a) const {
    return crowd && a.crowdIndex_ >= 0 ? crowd->getAgent(a.crowdIndex_) : nullptr;
  }

  // Snaps a point within the half extents; false when no polygon is there.
  bool Snap(const glm::vec3& p, const float* ext, dtPolyRef& ref, glm::vec3& out,
            const dtQueryFilter* f = nullptr) const {
    if (!query || !math::Finite(p)) return false;
    float pt[3] = {p.x, p.y, p.z}, n[3];
    ref = 0;
    if (dtStatusFailed(query->findNearestPoly(pt, ext, f ? f : &filter, &ref, n)) || !ref) return false;
    out = V(n);
    return true;
  }

  void Unplace(NavAgent& a) {
    if (crowd && a.crowdIndex_ >= 0) crowd->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
  }

  // Puts the agent at the surface point nearest `pos`; with keepTarget, walks on to its
  // destination.
  // Without a surface point near `pos`, nothing changes.
  bool PlaceAt(NavAgent& a, const glm::vec3& pos, bool keepTarget) {
    if (!crowd) return false;
    // The crowd's own placement box first, then the wider search box.
    const glm::vec3 e = owner->searchExtents_;
    const float ext[3] = {e.x, e.y, e.z};
    dtPolyRef ref;
    glm::vec3 at;
    if (!Snap(pos, crowd->getQueryHalfExtents(), ref, at, crowd->getFilter(0)) && !Snap(pos, ext, ref, at))
      return false;
    Unplace(a);
    const dtCrowdAgentParams params = Params(a);
    const float p[3] = {at.x, at.y, at.z};
    int idx = crowd->addAgent(p, &params);
    if (idx < 0) {
      // Full: a crowd twice the size, everyone back in it.
      std::vector<std::pair<NavAgent*, glm::vec3>> keep;
      for (NavAgent* o : agents)
        if (const dtCrowdAgent* ag = AgentOf(*o)) keep.emplace_back(o, V(ag->npos));
      for (auto& [o, _] : keep) o->crowdIndex_ = -1;
      capacity *= 2;
      MakeCrowd();
      for (auto& [o, q] : keep) PlaceAt(*o, q, true);
      idx = crowd->addAgent(p, &params);
      if (idx < 0) return false;
    }
    a.crowdIndex_ = idx;
    if (a.updatePosition_) a.Node().SetPosition(at);
    a.nodeVersion_ = a.Node().Version();
    if (keepTarget && a.hasDestination_ && !a.stopped_ && !a.arrived_)
      RequestTarget(a);
    else if (!keepTarget) {
      a.hasDestination_ = false;
      a.arrived_ = false;
    }
    return true;
  }

  bool RequestTarget(NavAgent& a) {
    if (!crowd || a.crowdIndex_ < 0) return false;
    dtPolyRef ref;
    glm::vec3 at;
    const glm::vec3 e = owner->searchExtents_;
    const float wide[3] = {e.x, e.y, e.z};
    if (!Snap(a.destination_, crowd->getQueryHalfExtents(), ref, at, crowd->getFilter(0)) &&
        !Snap(a.destination_, wide, ref, at, crowd->getFilter(0)))
      return false;
    const float p[3] = {at.x, at.y, at.z};
    a.destination_ = at;
    return crowd->requestMoveTarget(a.crowdIndex_, ref, p);
  }

  void Brake(NavAgent& a) {
    const float zero[3] = {0, 0, 0};
    if (crowd && a.crowdIndex_ >= 0) crowd->requestMoveVelocity(a.crowdIndex_, zero);
  }

  float Remaining(const NavAgent& a) const {
    const dtCrowdAgent* ag = AgentOf(a);
    if (!ag) return kInf;
    if (!a.hasDestination_) return 0.f;
    if (a.arrived_ || a.stopped_) return glm::distance(V(ag->npos), a.destination_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return kInf;
    float d = 0.f;
    glm::vec3 at = V(ag->npos);
    for (int i = 0; i < ag->ncorners; ++i) {
      const glm::vec3 c = V(&ag->cornerVerts[i * 3]);
      d += glm::distance(at, c);
      at = c;
    }
    if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
      d += glm::distance(at, V(ag->targetPos));
    return d;
  }

  void Update(float dt) {
    if (!crowd || dt <= 0.f) return;
    // Game code moved an agent's node: the agent goes where its node is.
    for (NavAgent* a : agents)
      if (a->crowdIndex_ >= 0 && a->updatePosition_ && a->Node().Version() != a->nodeVersion_)
        PlaceAt(*a, a->Node().Position(), true);
    crowd->update(dt, nullptr);
    for (NavAgent* a : agents) {
      const dtCrowdAgent* ag = AgentOf(*a);
      if (!ag) continue;
      SceneNode& n = a->Node();
      if (a->updatePosition_) n.SetPosition(V(ag->npos));
      if (a->updateRotation_) {
        const glm::vec2 v(ag->vel[0], ag->vel[2]);
        if (glm::dot(v, v) > 0.01f) {
          const glm::vec3 f = n.Forward();
          const float cur = std::atan2(f.x, f.z);
          const float want = std::atan2(v.x, v.y);
          float diff = std::remainder(want - cur, math::kTwoPi);
          const float step = glm::radians(a->angularSpeed_) * dt;
          diff = std::clamp(diff, -step, step);
          n.SetRotation(glm::angleAxis(cur + diff, glm::vec3(0, 1, 0)));
        }
      }
      a->nodeVersion_ = n.Version();
      if (a->hasDestination_ && !a->arrived_ && !a->stopped_ && a->stoppingDistance_ > 0.f &&
          ag->targetState == DT_CROWDAGENT_TARGET_VALID && Remaining(*a) <= a->stoppingDistance_) {
        a->arrived_ = true;
        Brake(*a);
      }
    }
  }
};

}  // namespace nav_detail

using nav_detail::V;

// ---- NavMesh ------------------------------------------------------------------------------
NavMesh::NavMesh() : impl_(std::make_unique<nav_detail::NavImpl>()) {
  impl_->owner = this;
  impl_->filter.setIncludeFlags(0xffff);
}
NavMesh::~NavMesh() {
  for (NavAgent* a : impl_->agents) {
    a->crowdIndex_ = -1;
    a->nav_ = nullptr;
  }
}

NavMesh& NavMesh::Get() { return Runtime::Current().Service<NavMesh>(); }

bool NavMesh::Build(const NavSource& source, const NavBuildSettings& settings) {
  return impl_->Build(source, settings);
}

bool NavMesh::BuildFromColliders(std::uint32_t layerMask, const NavBuildSettings& settings, const SceneObject* under) {
  NavSource src;
  int used = 0;
  auto* rt = Runtime::TryCurrent();
  if (!rt) return false;
  for (Collider* c : rt->FindAll<Collider>()) {
    if (!c->IsActiveAndEnabled() || c->IsTrigger() || !((layerMask >> c->Owner().Layer()) & 1u)) continue;
    if (under && &c->Owner() != under && !c->Node().IsChildOf(under->Node())) continue;
    if (RigidBody* b = c->FindComponentInParents<RigidBody>(); b && b->IsActiveAndEnabled() && !b->IsKinematic())
      continue;
    const std::size_t first = src.vertices.size();
    c->AppendWorldTriangles(src.vertices, src.indices);
    ++used;
    if (dynamic_cast<BoxCollider*>(c) && src.vertices.size() == first + 8) {
      NavSolidVolume vol;
      vol.roofWalkable = true;
      vol.bmin = vol.bmax = src.vertices[first];
      for (std::size_t i = first; i < first + 8; ++i) {
        vol.bmin = glm::min(vol.bmin, src.vertices[i]);
        vol.bmax = glm::max(vol.bmax, src.vertices[i]);
      }
      const glm::quat r = c->Node().Rotation();
      const bool axisAligned = std::fabs(r.w) > 1.f - 1e-6f;
      if (!axisAligned)
        vol.footprint = nav_detail::HullXZ(std::vector<glm::vec3>(src.vertices.begin() + static_cast<long>(first),
                                                                  src.vertices.begin() + static_cast<long>(first + 8)));
      src.solids.push_back(std::move(vol));
    }
  }
  if (used == 0) {
    Log::Error("Navigation mesh not built: no static collider on the chosen layers (mask 0x{:08x})", layerMask);
    return false;
  }
  return impl_->Build(src, settings);
}

void NavMesh::Clear() {
  for (NavAgent* a : impl_->agents) impl_->Unplace(*a);
  impl_->FreeAll();
  impl_->info = {};
}

bool NavMesh::IsBuilt() const { return impl_->nav != nullptr; }
const NavMesh::BuildInfo& NavMesh::LastBuild() const { return impl_->info; }

std::optional<glm::vec3> NavMesh::SamplePosition(const glm::vec3& point, float maxDistance,
                                                 std::uint32_t areaMask) const {
  if (!impl_->query || !math::Finite(point) || !(maxDistance >= 0.f) || !std::isfinite(maxDistance))
    return std::nullopt;
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffffu));
  if (f.getIncludeFlags() == 0) return std::nullopt;
  const float d = std::max(maxDistance, 1e-3f);
  const float ext[3] = {d, d, d};
  dtPolyRef ref;
  glm::vec3 at;
  if (!impl_->Snap(point, ext, ref, at, &f)) return std::nullopt;
  if (glm::distance(at, point) > maxDistance + 1e-4f) return std::nullopt;
  return at;
}

NavPathStatus NavMesh::CalculatePath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners,
                                     PathStats* stats) const {
  corners.clear();
  if (stats) *stats = {};
  auto* q = impl_->query;
  if (!q) return NavPathStatus::Invalid;
  const float ext[3] = {searchExtents_.x, searchExtents_.y, searchExtents_.z};
  dtPolyRef sRef, eRef;
  glm::vec3 s, e;
  if (!impl_->Snap(from, ext, sRef, s) || !impl_->Snap(to, ext, eRef, e)) return NavPathStatus::Invalid;
  dtPolyRef path[nav_detail::kMaxPathPolys];
  int n = 0;
  const float sp[3] = {s.x, s.y, s.z};
  float ep[3] = {e.x, e.y, e.z};
  const dtStatus st = q->findPath(sRef, eRef, sp, ep, &impl_->filter, path, &n, nav_detail::kMaxPathPolys);
  if (dtStatusFailed(st) || n == 0) return NavPathStatus::Invalid;
  const bool partial = path[n - 1] != eRef;
  if (partial) q->closestPointOnPoly(path[n - 1], ep, ep, nullptr);
  float straight[nav_detail::kMaxPathPolys * 3];
  int ns = 0;
  if (dtStatusFailed(
          q->findStraightPath(sp, ep, path, n, straight, nullptr, nullptr, &ns, nav_detail::kMaxPathPolys, 0)))
    return NavPathStatus::Invalid;
  corners.reserve(static_cast<std::size_t>(ns));
  for (int i = 0; i < ns; ++i) corners.push_back(V(&straight[i * 3]));
  if (stats) {
    stats->polygons = n;
    stats->outOfNodes = dtStatusDetail(st, DT_OUT_OF_NODES);
  }
  return partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

void NavMesh::SetCrowdCapacity(int agents) {
  const int want = std::max(agents, 1);
  if (want == impl_->capacity) return;
  impl_->capacity = want;
  if (!impl_->crowd) return;
  std::vector<std::pair<NavAgent*, glm::vec3>> keep;
  for (NavAgent* a : impl_->agents)
    if (a->crowdIndex_ >= 0) keep.emplace_back(a, a->NextPosition());
  for (auto& [a, _] : keep) a->crowdIndex_ = -1;
  impl_->capacity = std::max(want, static_cast<int>(keep.size()));
  impl_->MakeCrowd();
  for (auto& [a, p] : keep) impl_->PlaceAt(*a, p, true);
}

void NavMesh::Update(float dt) { impl_->Update(dt); }
void NavMesh::OnFrame() { impl_->Update(Time::DeltaTime()); }
void NavMesh::OnShutdown() { impl_->shuttingDown = true; }
int NavMesh::LastVelocitySamples() const { return impl_->crowd ? impl_->crowd->getVelocitySampleCount() : 0; }
int NavMesh::AgentsOnMesh() const {
  int n = 0;
  for (NavAgent* a : impl_->agents) n += a->crowdIndex_ >= 0;
  return n;
}

// ---- NavSurface ---------------------------------------------------------------------------
bool NavSurface::Build() {
  return NavMesh::Get().BuildFromColliders(layerMask, settings, childrenOnly ? &Owner() : nullptr);
}

void NavSurface::OnEnabled() {
  if (buildOnEnable) Build();
}

// ---- NavAgent -----------------------------------------------------------------------------
void NavAgent::OnEnabled() {
  nav_ = NavMesh::Get().impl_.get();
  nav_->agents.push_back(this);
  nav_->PlaceAt(*this, Node().Position(), false);
}

void NavAgent::OnDisabled() {
  if (!nav_) return;
  nav_->Unplace(*this);
  nav_->agents.erase(std::remove(nav_->agents.begin(), nav_->agents.end(), this), nav_->agents.end());
  nav_ = nullptr;
}

void NavAgent::OnDestroyed() { OnDisabled(); }

bool NavAgent::SetDestination(const glm::vec3& target) {
  if (!nav_ || crowdIndex_ < 0 || !math::Finite(target)) return false;
  const glm::vec3 old = destination_;
  destination_ = target;
  if (stopped_) {
    // Walks there once it may walk again.
    dtPolyRef ref;
    glm::vec3 at;
    const glm::vec3 e = nav_->owner->searchExtents_;
    const float wide[3] = {e.x, e.y, e.z};
    if (!nav_->Snap(target, wide, ref, at)) {
      destination_ = old;
      return false;
    }
    destination_ = at;
    hasDestination_ = true;
    arrived_ = false;
    return true;
  }
  if (!nav_->RequestTarget(*this)) {
    destination_ = old;
    return false;
  }
  hasDestination_ = true;
  arrived_ = false;
  return true;
}

glm::vec3 NavAgent::Destination() const { return hasDestination_ ? destination_ : NextPosition(); }

void NavAgent::ResetPath() {
  hasDestination_ = false;
  arrived_ = false;
  if (nav_ && nav_->crowd && crowdIndex_ >= 0) nav_->crowd->resetMoveTarget(crowdIndex_);
}

void NavAgent::ParamsChanged() {
  if (!nav_ || !nav_->crowd || crowdIndex_ < 0) return;
  const dtCrowdAgentParams p = nav_detail::NavImpl::Params(*this);
  nav_->crowd->updateAgentParameters(crowdIndex_, &p);
}

void NavAgent::SetSpeed(float v) {
  if (!std::isfinite(v)) return;
  speed_ = std::max(v, 0.f);
  ParamsChanged();
}
void NavAgent::SetAngularSpeed(float v) {
  if (std::isfinite(v)) angularSpeed_ = std::max(v, 0.f);
}
void NavAgent::SetAcceleration(float v) {
  if (!std::isfinite(v)) return;
  acceleration_ = std::max(v, 0.f);
  ParamsChanged();
}
void NavAgent::SetStoppingDistance(float d) {
  if (!std::isfinite(d)) return;
  stoppingDistance_ = std::max(d, 0.f);
  // A farther goal than the new distance: walk on.
  if (arrived_ && !stopped_ && nav_ && RemainingDistance() > stoppingDistance_) {
    arrived_ = false;
    nav_->RequestTarget(*this);
  }
}
void NavAgent::SetRadius(float r) {
  if (!std::isfinite(r)) return;
  radius_ = std::max(r, 0.01f);
  ParamsChanged();
}
void NavAgent::SetHeight(float h) {
  if (!std::isfinite(h)) return;
  height_ = std::max(h, 0.01f);
  ParamsChanged();
}
void NavAgent::SetAvoidanceQuality(int q) {
  avoidance_ = std::clamp(q, 0, 3);
  ParamsChanged();
}

float NavAgent::RemainingDistance() const {
  return nav_ ? nav_->Remaining(*this) : std::numeric_limits<float>::infinity();
}

NavAgentPath NavAgent::PathState() const {
  const dtCrowdAgent* ag = nav_ ? nav_->AgentOf(*this) : nullptr;
  if (!ag || !hasDestination_) return NavAgentPath::None;
  if (arrived_) return NavAgentPath::Complete;
  if (stopped_) return NavAgentPath::Pending;
  switch (ag->targetState) {
    case DT_CROWDAGENT_TARGET_FAILED:
      return NavAgentPath::Failed;
    case DT_CROWDAGENT_TARGET_VALID:
      return ag->partial ? NavAgentPath::Partial : NavAgentPath::Complete;
    case DT_CROWDAGENT_TARGET_REQUESTING:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
      return NavAgentPath::Pending;
    default:
      return NavAgentPath::None;
  }
}

bool NavAgent::PathPending() const { return PathState() == NavAgentPath::Pending; }
bool NavAgent::HasPath() const {
  const NavAgentPath s = PathState();
  return s == NavAgentPath::Complete || s == NavAgentPath::Partial;
}

glm::vec3 NavAgent::Velocity() const {
  const dtCrowdAgent* ag = nav_ ? nav_->AgentOf(*this) : nullptr;
  return ag ? V(ag->vel) : glm::vec3(0.f);
}
glm::vec3 NavAgent::DesiredVelocity() const {
  const dtCrowdAgent* ag = nav_ ? nav_->AgentOf(*this) : nullptr;
  return ag ? V(ag->dvel) : glm::vec3(0.f);
}
glm::vec3 NavAgent::NextPosition() const {
  const dtCrowdAgent* ag = nav_ ? nav_->AgentOf(*this) : nullptr;
  return ag ? V(ag->npos) : Node().Position();
}
int NavAgent::CornerCount() const {
  const dtCrowdAgent* ag = nav_ ? nav_->AgentOf(*this) : nullptr;
  return ag ? ag->ncorners : 0;
}
glm::vec3 NavAgent::Corner(int i) const {
  const dtCrowdAgent* ag = nav_ ? nav_->AgentOf(*this) : nullptr;
  if (!ag || i < 0 || i >= ag->ncorners) return NextPosition();
  return V(&ag->cornerVerts[i * 3]);
}
bool NavAgent::LastCornerIsEnd() const {
  const dtCrowdAgent* ag = nav_ ? nav_->AgentOf(*this) : nullptr;
  return ag && ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
}
glm::vec3 NavAgent::SteeringTarget() const { return CornerCount() > 0 ? Corner(0) : NextPosition(); }

void NavAgent::SetUpdatePosition(bool on) {
  if (updatePosition_ == on) return;
  updatePosition_ = on;
  // Driving the node again: the node jumps to where the agent is.
  if (on && nav_ && crowdIndex_ >= 0) {
    Node().SetPosition(NextPosition());
    nodeVersion_ = Node().Version();
  }
}

void NavAgent::SetStopped(bool stopped) {
  if (stopped_ == stopped) return;
  stopped_ = stopped;
  if (!nav_ || crowdIndex_ < 0) return;
  if (stopped)
    nav_->Brake(*this);
  else if (hasDestination_ && !arrived_)
    nav_->RequestTarget(*this);
}

bool NavAgent::Warp(const glm::vec3& position) {
  if (!nav_ || !nav_->crowd || !math::Finite(position)) return false;
  const bool ok = nav_->PlaceAt(*this, position, false);
  if (!ok)
    Log::Debug("Agent on '{}' not warped: no navigation surface near ({}, {}, {})", Owner().Name(), position.x,
               position.y, position.z);
  return ok;
}

}  // namespace engine
