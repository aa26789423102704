#!/usr/bin/env python3
"""Lays out the town of content/world.json: a grid of streets, houses with fenced gardens,
a park with a pond, props along the pavements, then the footpaths and road loops that people
and cars follow, their spawn zones, and where the animal spawners and path controllers are
(their spawn tables are in content/population.json). Run it again after changing the numbers
below (python3 tools/make-world.py > content/world.json); designers may also edit the JSON
by hand (the game only reads the JSON)."""
import json
import math
import random
import sys

rng = random.Random(20261223)
HALF = 150.0
ROAD_LINES = [-90.0, 0.0, 90.0]
ROAD_W, PAVE = 8.0, 2.5
BAND = ROAD_W / 2 + PAVE  # half the width of a street with its pavements
PARK = (0.0 + BAND, 0.0 + BAND, 90.0 - BAND, 90.0 - BAND)  # x0, z0, x1, z1

WALLS = ["#efe3c8", "#e8d2b0", "#d9c6a5", "#f2efe6", "#cdd8dc", "#e6c9b8", "#d8e0c8"]
ROOFS = ["#8c3b2e", "#6e4a3a", "#4f5a66", "#7a2f2a", "#5b4636", "#3f4f3a"]

world = {
    "size": [300, 300],
    "grassColor": "#5c9a48",
    "spawn": {"position": [16.5, 0.0, -85.2], "yaw": 90},
    "roads": [], "crossings": [], "houses": [], "gardens": [], "trees": [],
    "benches": [], "paths": [], "water": [], "furniture": [], "props": [], "entrances": [],
}

for c in ROAD_LINES:
    world["roads"].append({"from": [-HALF, c], "to": [HALF, c], "width": ROAD_W, "pavement": PAVE})
    world["roads"].append({"from": [c, -HALF], "to": [c, HALF], "width": ROAD_W, "pavement": PAVE})
for x in ROAD_LINES:
    for z in ROAD_LINES:
        world["crossings"].append({"position": [x + BAND + 2.0, z], "yaw": 90, "length": ROAD_W})
        world["crossings"].append({"position": [x, z + BAND + 2.0], "yaw": 0, "length": ROAD_W})

garden_backs = []  # (garden, the facing of its house): the furniture below dresses them


def r2(v):
    return [round(v[0], 2), round(v[1], 2)]

def add_house(cx, cz, facing, lot_w, lot_d, hid=""):
    """A house at the front of a lot facing `facing` (0: -Z street, 90: -X, 180: +Z, 270: +X),
    its garden behind it."""
    w = rng.uniform(8.0, min(12.0, lot_w - 3.0))
    d = rng.uniform(7.0, 10.0)
    h = rng.uniform(5.0, 8.0)
    front = 3.0  # front yard depth
    fx, fz = {0: (0, -1), 180: (0, 1), 90: (-1, 0), 270: (1, 0)}[facing]
    # centre of the house: lot front edge is at (cx, cz) - (fx, fz) * lot_d / 2
    hx = cx + fx * (lot_d / 2 - front - d / 2)
    hz = cz + fz * (lot_d / 2 - front - d / 2)
    yaw = {0: 180, 180: 0, 90: 270, 270: 90}[facing]  # the door faces the street
    size = [round(w, 2), round(h, 2), round(d, 2)]
    house = {"position": r2((hx, hz)), "size": size, "yaw": yaw,
             "wallColor": rng.choice(WALLS), "roofColor": rng.choice(ROOFS)}
    if hid:
        house["id"] = hid
    world["houses"].append(house)
    # garden: the back part of the lot
    back_len = lot_d - front - d - 1.0
    if back_len > 4.0:
        if facing in (0, 180):
            zs = sorted([cz - fz * (lot_d / 2), cz - fz * (lot_d / 2 - back_len)])
            g = {"min": r2((cx - lot_w / 2 + 0.5, zs[0])), "max": r2((cx + lot_w / 2 - 0.5, zs[1]))}
        else:
            xs = sorted([cx - fx * (lot_d / 2), cx - fx * (lot_d / 2 - back_len)])
            g = {"min": r2((xs[0], cz - lot_w / 2 + 0.5)), "max": r2((xs[1], cz + lot_w / 2 - 0.5))}
        g["fenceHeight"] = round(rng.uniform(0.8, 1.3), 2)
        world["gardens"].append(g)
        garden_backs.append((g, facing))
        # a tree or two in the garden
        for _ in range(rng.randint(0, 2)):
            tx = rng.uniform(g["min"][0] + 1.5, g["max"][0] - 1.5)
            tz = rng.uniform(g["min"][1] + 1.5, g["max"][1] - 1.5)
            world["trees"].append({"position": r2((tx, tz)), "height": round(rng.uniform(4, 7), 2), "crown": round(rng.uniform(1.5, 2.5), 2)})
    door = (hx + fx * (d / 2 + 0.8), hz + fz * (d / 2 + 0.8))
    return door

def block_houses(x0, z0, x1, z1, home=False):
    """Houses along the south and north edges of a block (facing those streets)."""
    lot_w = 19.0
    depth = (z1 - z0) / 2
    n = int((x1 - x0) // lot_w)
    start = x0 + ((x1 - x0) - n * lot_w) / 2 + lot_w / 2
    made_home = False
    for i in range(n):
        cx = start + i * lot_w
        # south row faces the street at z0 (door towards -Z)
        hid = ""
        if home and not made_home:
            hid = "home"
        door = add_house(cx, z0 + depth / 2, 0, lot_w, depth, hid)
        if hid:
            made_home = True
            world["entrances"].append({"scene": "home", "position": r2(door), "yaw": 180})
        add_house(cx, z1 - depth / 2, 180, lot_w, depth)

edges = [-HALF] + ROAD_LINES + [HALF]
for i in range(len(edges) - 1):
    for j in range(len(edges) - 1):
        x0 = edges[i] + (BAND if edges[i] != -HALF else 4.0)
        x1 = edges[i + 1] - (BAND if edges[i + 1] != HALF else 4.0)
        z0 = edges[j] + (BAND if edges[j] != -HALF else 4.0)
        z1 = edges[j + 1] - (BAND if edges[j + 1] != HALF else 4.0)
        if abs(x0 - PARK[0]) < 0.01 and abs(z0 - PARK[1]) < 0.01:
            continue  # the park
        block_houses(x0, z0, x1, z1, home=(abs(x0 - BAND) < 0.01 and abs(z1 + BAND) < 0.01))

# The park: a pond, paths around and across, trees and benches.
px0, pz0, px1, pz1 = PARK
pcx, pcz = (px0 + px1) / 2, (pz0 + pz1) / 2
pond_r = 16.0
outline = []
for k in range(12):
    a = 2 * math.pi * k / 12
    rr = pond_r * (1.0 + 0.12 * math.sin(3 * a))
    outline.append(r2((pcx + 8 + rr * math.cos(a), pcz + 6 + rr * math.sin(a))))
world["water"].append({"outline": outline, "surfaceY": -0.3, "depth": 2.2})
ring = []
for k in range(17):
    a = 2 * math.pi * k / 16
    ring.append(r2((pcx + 8 + 24 * math.cos(a), pcz + 6 + 24 * math.sin(a))))
world["paths"].append({"points": ring, "width": 2.5})
world["paths"].append({"points": [r2((px0, pz0 + 4)), r2((pcx - 14, pcz - 8)), r2((pcx - 12, pcz + 20)), r2((px0 + 6, pz1))], "width": 2.0})
world["paths"].append({"points": [r2((px1, pz0 + 10)), r2((pcx + 30, pcz - 16))], "width": 2.0})
for k in range(8):
    a = 2 * math.pi * (k + 0.5) / 8
    world["benches"].append({"position": r2((pcx + 8 + 26.5 * math.cos(a), pcz + 6 + 26.5 * math.sin(a))), "yaw": round((90 - math.degrees(a)) % 360, 1)})
placed = 0
while placed < 40:
    tx, tz = rng.uniform(px0 + 2, px1 - 2), rng.uniform(pz0 + 2, pz1 - 2)
    dd = math.hypot(tx - (pcx + 8), tz - (pcz + 6))
    if dd < pond_r + 4 or abs(dd - 24) < 3:
        continue
    world["trees"].append({"position": r2((tx, tz)), "height": round(rng.uniform(6, 10), 2), "crown": round(rng.uniform(2.2, 3.4), 2)})
    placed += 1

# Props along the pavements: bins, crates and cones that can be knocked over.
for c in ROAD_LINES:
    for t in range(-140, 141, 22):
        if any(abs(t - x) < 10 for x in ROAD_LINES):
            continue
        side = 1 if (t // 22) % 2 == 0 else -1
        kind = rng.choice(["bin", "bin", "crate", "cone", "bottle"])
        world["props"].append({"type": kind, "position": r2((t, c + side * (ROAD_W / 2 + PAVE - 0.6))), "yaw": rng.randint(0, 359)})
        kind = rng.choice(["bin", "crate", "cone"])
        world["props"].append({"type": kind, "position": r2((c + side * (ROAD_W / 2 + PAVE - 0.6), t)), "yaw": rng.randint(0, 359)})

# --- Walkers, traffic and animals ------------------------------------------------------
# Nothing below draws from `rng`, so everything above comes out the same as before.
EDGE = HALF - 3.0      # walks and lanes stop this far inside the world's edge
LANE_ROAD = 4.7        # walks of the outer blocks: out along the kerb...
LANE_BACK = 5.4        # ...and back nearer the houses (props stand at 5.9)
LANE_BLOCK = 5.0       # the closed walks round the inner blocks
CROSS_LANE = 0.6       # a crossing carries two lanes, this far each side of its middle
FOOT_STEP = 12.5       # longest stretch between two footpath nodes
CAR_LANE = 2.0         # right-hand traffic: lane centre from the road's centre line
CAR_STEP = 12.5        # longest straight stretch between two road nodes
CORNER = 3.5           # a car starts its turn this far before the corner of its lanes


def split(points, step):
    """The open polyline `points` with nodes added so no stretch is longer than `step`
    (the last point is left out: the next stretch starts there)."""
    out = []
    for a, b in zip(points, points[1:]):
        d = math.hypot(b[0] - a[0], b[1] - a[1])
        parts = max(1, int(math.ceil(d / step - 1e-9)))
        for t in range(parts):
            out.append((a[0] + (b[0] - a[0]) * t / parts, a[1] + (b[1] - a[1]) * t / parts))
    return out


# Footpaths. Each block between the streets gets a walk along the pavements that face it,
# turning counter-clockwise (seen from above, x east, z north): a closed rectangle round an
# inner block, or for a block at the world's edge a walk out along the kerb and back nearer
# the houses. Sides facing each other across a street then run in opposite directions, and
# every crossing splices the two walks on its sides together over two lanes (one each way).


def block_of(x, z):
    i = max(k for k in range(4) if edges[k] <= x)
    j = max(k for k in range(4) if edges[k] <= z)
    return i, j


# Which crossing meets which block side: (block, side) -> [(along, crossing index)].
# Sides in counter-clockwise order: 0 south (runs +x), 1 east (+z), 2 north (-x), 3 west (-z).
cross_sides = {}
for ci, c in enumerate(world["crossings"]):
    cx, cz = c["position"]
    if c["yaw"] == 90:  # across a street along x: blocks south and north of it
        cross_sides.setdefault((block_of(cx, cz - 10), 2), []).append((cx, ci))
        cross_sides.setdefault((block_of(cx, cz + 10), 0), []).append((cx, ci))
    else:  # across a street along z: blocks west and east of it
        cross_sides.setdefault((block_of(cx - 10, cz), 1), []).append((cz, ci))
        cross_sides.setdefault((block_of(cx + 10, cz), 3), []).append((cz, ci))

fnodes = []    # {"p": (x, z), "next": index, "prev": index, "cross": (crossing, along) or None}
walks = []     # first node index of each walk before splicing
for i in range(4):
    for j in range(4):
        x0, x1, z0, z1 = edges[i], edges[i + 1], edges[j], edges[j + 1]
        road = [z0 != -HALF, x1 != HALF, z1 != HALF, x0 != -HALF]

        def line(side, off):
            # the side's walking line at `off` from its street, or the world's edge
            if side == 0: return ("z", z0 + off if road[0] else -EDGE)
            if side == 1: return ("x", x1 - off if road[1] else EDGE)
            if side == 2: return ("z", z1 - off if road[2] else EDGE)
            return ("x", x0 + off if road[3] else -EDGE)

        def corner(s1, s2, off):
            a, b = line(s1 % 4, off), line(s2 % 4, off)
            x = a[1] if a[0] == "x" else b[1]
            z = a[1] if a[0] == "z" else b[1]
            return (x, z)

        def side_points(side, a, b):
            # a → b along `side` with the crossing lanes of that side in walking order
            pts = [a]
            along = 0 if side in (0, 2) else 1
            sign = 1 if side in (0, 1) else -1
            marks = []
            for c_along, ci in cross_sides.get(((i, j), side), []):
                for d in (-CROSS_LANE, CROSS_LANE):
                    marks.append((c_along + d, ci))
            marks.sort(key=lambda m: sign * m[0])
            for v, ci in marks:
                p = [a[0], a[1]]
                p[along] = v
                pts.append((tuple(p), (ci, round(v, 2))))
            return pts, b

        def walk(points_with_marks, closed):
            # points: list of (x, z) or ((x, z), mark); nodes every FOOT_STEP at most
            out = []
            seq = points_with_marks + ([points_with_marks[0]] if closed else [])
            for a, b in zip(seq, seq[1:]):
                pa, ma = (a if isinstance(a[0], tuple) else (a, None))
                pb = b[0] if isinstance(b[0], tuple) else b
                for k, q in enumerate(split([pa, pb], FOOT_STEP)):
                    out.append((q, ma if k == 0 else None))
            if not closed:
                last = seq[-1]
                out.append(last if isinstance(last[0], tuple) else (last, None))
            return out

        pts = []
        if all(road):
            cs = [corner(3, 0, LANE_BLOCK), corner(0, 1, LANE_BLOCK), corner(1, 2, LANE_BLOCK), corner(2, 3, LANE_BLOCK)]
            for s in range(4):
                part, _ = side_points(s, cs[s], cs[(s + 1) % 4])
                pts += part
            cycle = walk(pts, True)
        else:
            start = next(s for s in range(4) if road[s] and not road[s - 1])
            run = []
            s = start
            while road[s % 4] and len(run) < 4:
                run.append(s % 4)
                s += 1
            out_cs = [corner(run[0] - 1, run[0], LANE_ROAD)] + [corner(run[k], run[k] + 1, LANE_ROAD) for k in range(len(run))]
            for k, side in enumerate(run):
                part, _ = side_points(side, out_cs[k], out_cs[k + 1])
                pts += part
            pts.append(out_cs[-1])
            back = [corner(run[0] - 1, run[0], LANE_BACK)] + [corner(run[k], run[k] + 1, LANE_BACK) for k in range(len(run))]
            cycle = walk(pts + list(reversed(back)), True)
        first = len(fnodes)
        for k, (p, mark) in enumerate(cycle):
            fnodes.append({"p": p, "next": first + (k + 1) % len(cycle), "prev": first + (k - 1) % len(cycle), "cross": mark})
        walks.append(first)

for ci, c in enumerate(world["crossings"]):
    ends = [k for k, n in enumerate(fnodes) if n["cross"] and n["cross"][0] == ci]
    assert len(ends) == 4, ci
    # a1 → a2 in one walk, b1 → b2 in the other; a1 and b2 face each other, so do b1 and a2
    firsts = [k for k in ends if fnodes[k]["next"] in ends]
    assert len(firsts) == 2, ci
    a1, b1 = firsts
    a2, b2 = fnodes[a1]["next"], fnodes[b1]["next"]
    assert fnodes[a1]["cross"][1] == fnodes[b2]["cross"][1] and fnodes[b1]["cross"][1] == fnodes[a2]["cross"][1]
    cx, cz = c["position"]

    def middle(along):
        return (along, cz) if c["yaw"] == 90 else (cx, along)

    for src, dst in ((a1, b2), (b1, a2)):
        m = len(fnodes)
        fnodes.append({"p": middle(fnodes[src]["cross"][1]), "next": dst, "prev": src, "cross": None, "middle": True})
        fnodes[src]["next"] = m
        fnodes[dst]["prev"] = m

# The park: a walk round the pond on the ring path.
ring_pts = world["paths"][0]["points"][:-1]
first = len(fnodes)
for k, p in enumerate(ring_pts):
    fnodes.append({"p": tuple(p), "next": first + (k + 1) % len(ring_pts), "prev": first + (k - 1) % len(ring_pts), "cross": None})


def chains_of(nodes, prefix, chain_prefix):
    """Groups linked nodes into their loops and names them in walking order."""
    seen, loops = set(), []
    for k in range(len(nodes)):
        if k in seen:
            continue
        loop, at = [], k
        while at not in seen:
            seen.add(at)
            loop.append(at)
            at = nodes[at]["next"]
        assert at == k, "every loop is closed"
        loops.append(loop)
    ids, n = {}, 0
    for loop in loops:
        for k in loop:
            n += 1
            ids[k] = prefix + str(n)
    out = []
    for li, loop in enumerate(loops):
        out.append({"id": chain_prefix + str(li + 1), "nodes": [
            {"id": ids[k], "position": r2(nodes[k]["p"]), "next": ids[nodes[k]["next"]], "previous": ids[nodes[k]["prev"]]}
            for k in loop]})
    return out, ids


world["footpaths"], foot_ids = chains_of(fnodes, "p", "walk")

# Road loops: right-hand traffic (a driver's right is (dz, -dx) for a heading (dx, dz)).
# Round an inner block a car keeps to the block's side of each street and turns right at
# each corner; the big loop round the town drives the other way on the outer lanes.
rnodes = []


def car_loop(corners):
    pts = []
    n = len(corners)
    for k in range(n):
        p, a, b = corners[k], corners[k - 1], corners[(k + 1) % n]
        din = ((p[0] - a[0]) / math.hypot(p[0] - a[0], p[1] - a[1]), (p[1] - a[1]) / math.hypot(p[0] - a[0], p[1] - a[1]))
        dout = ((b[0] - p[0]) / math.hypot(b[0] - p[0], b[1] - p[1]), (b[1] - p[1]) / math.hypot(b[0] - p[0], b[1] - p[1]))
        s = (p[0] - din[0] * CORNER, p[1] - din[1] * CORNER)
        e = (p[0] + dout[0] * CORNER, p[1] + dout[1] * CORNER)
        bez = [((1 - t) ** 2 * s[0] + 2 * (1 - t) * t * p[0] + t * t * e[0], (1 - t) ** 2 * s[1] + 2 * (1 - t) * t * p[1] + t * t * e[1]) for t in (1 / 3, 2 / 3)]
        pts.append((s, e, bez))
    loop = []
    for k in range(n):
        s, e, bez = pts[k]
        loop += [s] + bez
        loop += split([e, pts[(k + 1) % n][0]], CAR_STEP)
    first = len(rnodes)
    for k, p in enumerate(loop):
        rnodes.append({"p": p, "next": first + (k + 1) % len(loop), "prev": first + (k - 1) % len(loop)})


inner = [c for c in ROAD_LINES]
for i in range(len(inner) - 1):
    for j in range(len(inner) - 1):
        x0, x1, z0, z1 = inner[i] + CAR_LANE, inner[i + 1] - CAR_LANE, inner[j] + CAR_LANE, inner[j + 1] - CAR_LANE
        car_loop([(x1, z0), (x0, z0), (x0, z1), (x1, z1)])  # west along the south street first
o = ROAD_LINES[-1] + CAR_LANE
car_loop([(-o, -o), (o, -o), (o, o), (-o, o)])  # east along the south street first
world["roadLoops"], road_ids = chains_of(rnodes, "r", "loop")

# Spawn zones: the four quarters of the town, for people and for cars. Walkers start on
# any node of the zone's network inside it except the middle of a crossing.
quarters = [((-HALF, -HALF), (0.0, 0.0)), ((0.0, -HALF), (HALF, 0.0)), ((-HALF, 0.0), (0.0, HALF)), ((0.0, 0.0), (HALF, HALF))]
names = ["southWest", "southEast", "northWest", "northEast"]
for kind, nodes, ids in (("people", fnodes, foot_ids), ("cars", rnodes, road_ids)):
    taken = set()
    for (mn, mx), name in zip(quarters, names):
        inside = []
        for k, n in enumerate(nodes):
            if k in taken or n.get("middle"):
                continue
            x, z = round(n["p"][0], 2), round(n["p"][1], 2)
            if mn[0] <= x <= mx[0] and mn[1] <= z <= mx[1]:
                inside.append(ids[k])
                taken.add(k)
        world.setdefault("pathZones", []).append({"id": kind + "-" + name, "kind": kind, "min": r2(mn), "max": r2(mx), "height": 60.0, "nodes": inside})

# Animal spawners around the player; tables are in content/population.json.
ring = {"spawnMinRadius": 25.0, "spawnMaxRadius": 60.0, "spawnDestroyRadius": 90.0}
world["spawners"] = [
    dict({"id": "streetAnimals", "kind": "animals", "table": "street", "maxObjectCount": 6, "spawnTime": 3.0}, **ring, allowLayers=["Ground"]),
    dict({"id": "parkAnimals", "kind": "animals", "table": "park", "maxObjectCount": 4, "spawnTime": 3.5}, **ring, allowLayers=["Ground"]),
    {"id": "bigAnimals", "kind": "animals", "table": "wild", "maxObjectCount": 2, "spawnTime": 4.0, "minPlayerLevel": 5,
     "spawnMinRadius": 35.0, "spawnMaxRadius": 70.0, "spawnDestroyRadius": 100.0, "allowLayers": ["Ground"]},
    dict({"id": "pondBirds", "kind": "animals", "table": "pond", "maxObjectCount": 3, "spawnTime": 4.0}, **ring,
         allowLayers=["Water"], onLayers=["Ground"]),
    dict({"id": "mateCandidate", "kind": "mate", "table": "mate", "maxObjectCount": 1, "spawnTime": 4.0}, **ring, allowLayers=["Ground"]),
]
world["pathControllers"] = [
    dict({"id": "pedestrians", "kind": "people", "table": "people", "maxObjectCount": 8, "spawnTime": 2.0}, **ring, dontSpawnIfCloserThen=6.0),
    dict({"id": "traffic", "kind": "cars", "table": "traffic", "maxObjectCount": 5, "spawnTime": 3.0}, **ring, dontSpawnIfCloserThen=20.0),
]


# --- Furniture ------------------------------------------------------------------------------
# Street lamps, benches, parked bicycles and bushes along the pavements; hedges, beds, bushes
# and grass in the gardens; beds, bushes and grass in the park; three kinds of tree. Its own
# random sequence, so everything above comes out as before.
deco = random.Random(20261226)
FURN_OFF = BAND + 0.55  # on the verge just behind the pavement, clear of the walks and props


def furniture(kind, p, yaw=0, size=None):
    f = {"type": kind, "position": r2(p), "yaw": yaw}
    if size:
        f["size"] = r2(size)
    world["furniture"].append(f)


def seg_dist(p, a, b):
    ab = (b[0] - a[0], b[1] - a[1])
    ll = ab[0] ** 2 + ab[1] ** 2
    t = 0.0 if ll < 1e-9 else max(0.0, min(1.0, ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / ll))
    return math.hypot(p[0] - a[0] - ab[0] * t, p[1] - a[1] - ab[1] * t)


def before_a_door(p):
    """Whether p stands between a house's door and the street (the way in must stay clear)."""
    for h in world["houses"]:
        yaw = math.radians(h["yaw"])
        front = (math.sin(yaw), math.cos(yaw))
        rel = (p[0] - h["position"][0], p[1] - h["position"][1])
        ahead = rel[0] * front[0] + rel[1] * front[1]
        aside = abs(rel[0] * front[1] - rel[1] * front[0])
        if aside < 2.6 and 0 < ahead < h["size"][2] / 2 + 5.0:
            return True
    return False


def near_garden(p, margin):
    """Whether p lies within `margin` of a garden (its fence or hedge runs round its edge)."""
    return any(g["min"][0] - margin < p[0] < g["max"][0] + margin and g["min"][1] - margin < p[1] < g["max"][1] + margin
               for g in world["gardens"])


park_entries = [p["points"][0] for p in world["paths"][1:]] + [world["paths"][1]["points"][-1]]
spawn = (world["spawn"]["position"][0], world["spawn"]["position"][2])
for c in ROAD_LINES:
    for along_x in (True, False):
        for side in (-1, 1):
            for k in range(52):
                t = -140.0 + 5.5 * k
                if any(abs(t - x) < BAND + 4.0 for x in ROAD_LINES):
                    continue  # the corners and their crossings
                p = (t, c + side * FURN_OFF) if along_x else (c + side * FURN_OFF, t)
                if math.hypot(p[0] - spawn[0], p[1] - spawn[1]) < 5.0 or before_a_door(p):
                    continue
                if any(math.hypot(p[0] - e[0], p[1] - e[1]) < 4.0 for e in park_entries):
                    continue
                if near_garden(p, 1.2):
                    continue  # a garden's fence runs down to the pavement there
                face = (180 if side == 1 else 0) if along_x else (270 if side == 1 else 90)
                slot = k % 4
                if slot == 1:
                    furniture("lamp", p, face)
                elif slot == 3:
                    kind = deco.choice(["bench", "bench", "bicycle", "bicycle", "bush", "none"])
                    if kind == "bush":  # a little further back: it is wider than a post
                        q = (t, c + side * (BAND + 1.3)) if along_x else (c + side * (BAND + 1.3), t)
                        size = round(deco.uniform(0.9, 1.3), 2)
                        if not near_garden(q, 1.6):
                            furniture("bush", q, deco.randint(0, 359), (size, 1.0))
                    elif kind == "bicycle":
                        furniture("bicycle", p, (0 if along_x else 90) + deco.choice([0, 180]))
                    elif kind == "bench":
                        furniture("bench", p, face)

# Gardens: some hedged, a bed along the back, a bush in a back corner, a patch of tufts.
for g, facing in garden_backs:
    if deco.random() < 0.4:
        g["hedge"] = True
    (x0, z0), (x1, z1) = g["min"], g["max"]
    gw, gd = x1 - x0, z1 - z0
    trees_in = [t["position"] for t in world["trees"] if x0 <= t["position"][0] <= x1 and z0 <= t["position"][1] <= z1]
    if facing in (0, 180):
        back = z1 - 1.0 if facing == 0 else z0 + 1.0
        if gw > 5.0:
            furniture("flowerBed", ((x0 + x1) / 2, back), 0, (gw - 4.0, 0.9))
        corner = (x0 + 1.5 if deco.random() < 0.5 else x1 - 1.5, back - (1 if facing == 0 else -1) * 0.4)
    else:
        back = x1 - 1.0 if facing == 270 else x0 + 1.0
        if gd > 5.0:
            furniture("flowerBed", (back, (z0 + z1) / 2), 90, (gd - 4.0, 0.9))
        corner = (back - (1 if facing == 270 else -1) * 0.4, z0 + 1.5 if deco.random() < 0.5 else z1 - 1.5)
    if all(math.hypot(corner[0] - t[0], corner[1] - t[1]) > 1.8 for t in trees_in):
        furniture("bush", corner, deco.randint(0, 359), (round(deco.uniform(1.0, 1.3), 2), 1.0))
    furniture("grass", ((x0 + x1) / 2, (z0 + z1) / 2), 0, (round(gw - 1.5, 2), round(gd - 1.5, 2)))

# The park: beds by the ring path between the benches, bushes and grass clear of the paths,
# the pond's banks and the benches.
pond_c = (pcx + 8, pcz + 6)
park_paths = [pp["points"] for pp in world["paths"]]


def near_path(p, margin):
    return any(seg_dist(p, a, b) < margin for pts in park_paths for a, b in zip(pts, pts[1:]))


def in_park(p, margin):
    return px0 + margin <= p[0] <= px1 - margin and pz0 + margin <= p[1] <= pz1 - margin


for k in range(8):
    a = 2 * math.pi * k / 8
    p = (pond_c[0] + 28.5 * math.cos(a), pond_c[1] + 28.5 * math.sin(a))
    if in_park(p, 2.5) and not near_path(p, 2.5):
        furniture("flowerBed", p, round((90 - math.degrees(a)) % 360, 1), (3.0, 1.2))
park_solid = [t["position"] for t in world["trees"] if in_park(t["position"], 0)] + [b["position"] for b in world["benches"]]
placed, tries = 0, 0
while placed < 14 and tries < 2000:
    tries += 1
    p = (deco.uniform(px0 + 2, px1 - 2), deco.uniform(pz0 + 2, pz1 - 2))
    if math.hypot(p[0] - pond_c[0], p[1] - pond_c[1]) < pond_r * 1.12 + 5 or near_path(p, 3.0):
        continue
    if any(math.hypot(p[0] - q[0], p[1] - q[1]) < 2.5 for q in park_solid):
        continue
    furniture("bush", p, deco.randint(0, 359), (round(deco.uniform(1.0, 1.8), 2), 1.0))
    park_solid.append(p)
    placed += 1
placed, tries = 0, 0
while placed < 16 and tries < 2000:
    tries += 1
    p = (deco.uniform(px0 + 5, px1 - 5), deco.uniform(pz0 + 5, pz1 - 5))
    if math.hypot(p[0] - pond_c[0], p[1] - pond_c[1]) < pond_r * 1.12 + 6 or near_path(p, 4.5):
        continue
    furniture("grass", p, deco.randint(0, 359), (6.0, 6.0))
    placed += 1

# Three kinds of tree: the park mixes them, gardens lean to fruit-tree rounds and birches.
for t in world["trees"]:
    inside = in_park(t["position"], 0)
    t["kind"] = deco.choice(["broadleaf", "broadleaf", "conifer", "birch"] if inside else ["broadleaf", "broadleaf", "birch", "conifer"])


json.dump(world, sys.stdout, indent=1)
sys.stdout.write("\n")
