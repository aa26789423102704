#!/usr/bin/env python3
"""Lays out the town of content/world.json: a grid of streets, houses with fenced gardens,
a park with a pond, props along the pavements. Run it again after changing the numbers
below; designers may also edit the JSON by hand (the game only reads the JSON)."""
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
    "benches": [], "paths": [], "water": [], "props": [], "entrances": [],
}

for c in ROAD_LINES:
    world["roads"].append({"from": [-HALF, c], "to": [HALF, c], "width": ROAD_W, "pavement": PAVE})
    world["roads"].append({"from": [c, -HALF], "to": [c, HALF], "width": ROAD_W, "pavement": PAVE})
for x in ROAD_LINES:
    for z in ROAD_LINES:
        world["crossings"].append({"position": [x + BAND + 2.0, z], "yaw": 90, "length": ROAD_W})
        world["crossings"].append({"position": [x, z + BAND + 2.0], "yaw": 0, "length": ROAD_W})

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

json.dump(world, sys.stdout, indent=1)
sys.stdout.write("\n")
