"""Materials and prefabs shared by the scenes: scenery, street furniture,
vehicles, people, animals and the route's markers, all built from the unit
primitives."""

from .scene import obj, mesh, box_trigger, box_solid

PALETTE = {
    "asphalt": (0.22, 0.23, 0.25), "concrete": (0.68, 0.67, 0.64), "paving": (0.58, 0.56, 0.52),
    "grass": (0.40, 0.62, 0.29), "sand": (0.87, 0.78, 0.55), "dirt": (0.55, 0.43, 0.30),
    "rock": (0.52, 0.50, 0.48), "rock_red": (0.66, 0.42, 0.30), "water": (0.16, 0.45, 0.66),
    "wood": (0.58, 0.40, 0.22), "wood_light": (0.76, 0.60, 0.38), "trunk": (0.40, 0.28, 0.17),
    "foliage": (0.23, 0.50, 0.22), "foliage_dark": (0.15, 0.38, 0.18), "foliage_light": (0.45, 0.66, 0.26),
    "cactus": (0.30, 0.55, 0.30), "hay": (0.88, 0.76, 0.38),
    "metal": (0.62, 0.64, 0.67), "steel_dark": (0.20, 0.21, 0.23), "chrome": (0.85, 0.86, 0.88),
    "rubber": (0.08, 0.08, 0.09), "glass": (0.18, 0.26, 0.34),
    "white": (0.94, 0.94, 0.92), "black": (0.09, 0.09, 0.10), "red": (0.80, 0.14, 0.12),
    "orange": (0.95, 0.48, 0.08), "yellow": (0.97, 0.80, 0.12), "blue": (0.16, 0.36, 0.78),
    "green": (0.20, 0.62, 0.26), "brick": (0.66, 0.30, 0.22), "roof": (0.55, 0.24, 0.18),
    "roof_grey": (0.35, 0.37, 0.40), "skin": (0.86, 0.66, 0.52), "cloth_blue": (0.20, 0.30, 0.55),
    "cloth_red": (0.70, 0.20, 0.18), "cloth_green": (0.25, 0.45, 0.30), "police": (0.10, 0.16, 0.36),
    "cow": (0.92, 0.90, 0.86), "cow_patch": (0.16, 0.14, 0.13), "deer": (0.62, 0.42, 0.24),
    "sheep": (0.95, 0.94, 0.90),
}
GLOWS = {
    "light_red": (1.0, 0.15, 0.1), "light_blue": (0.2, 0.45, 1.0), "light_amber": (1.0, 0.65, 0.1),
    "headlight": (1.0, 0.97, 0.85), "taillight": (0.9, 0.08, 0.05),
    "checkpoint": (0.15, 0.95, 1.0), "marker": (1.0, 0.82, 0.1), "start_glow": (0.3, 1.0, 0.35),
    "finish_glow": (0.35, 1.0, 0.45), "warning_glow": (1.0, 0.3, 0.1),
}
CONFETTI = [(0.95, 0.25, 0.3), (0.2, 0.7, 0.95), (0.98, 0.85, 0.2), (0.4, 0.9, 0.4), (0.85, 0.4, 0.95)]


def add_materials(scene):
    for name, c in PALETTE.items():
        rough = {"chrome": 0.2, "metal": 0.45, "glass": 0.1, "water": 0.05}.get(name, 0.85)
        extra = {"roughness": rough}
        if name in ("chrome", "metal"):
            extra["metallic"] = 0.8
        if name == "water":
            scene.material(name, c + (0.82,), **extra)
        else:
            scene.material(name, c, **extra)
    for name, c in GLOWS.items():
        scene.material(name, c, emissive=list(c), unlit=True)
    scene.material("checkpoint_veil", (0.15, 0.95, 1.0, 0.28), emissive=[0.1, 0.6, 0.7], unlit=True)
    scene.material("finish_veil", (0.35, 1.0, 0.45, 0.3), emissive=[0.2, 0.7, 0.3], unlit=True)
    scene.material("shadow", (0.0, 0.0, 0.0, 0.35), unlit=True)
    scene.material("headlight_glow", (1.0, 0.97, 0.8), emissive=[1.0, 0.97, 0.8], unlit=True)
    scene.material("headlight_beam", (1.0, 0.95, 0.72, 0.22), emissive=[1.0, 0.95, 0.72], unlit=True)
    for i, c in enumerate(CONFETTI):
        scene.material(f"confetti_{i}", c, emissive=[x * 0.4 for x in c])


# ------------------------------------------------------------------ scenery

def add_prefabs(scene):
    p = scene.prefabs
    p["Pine"] = obj(None, comps=box_solid((0.8, 6, 0.8), (0, 3, 0)), children=[
        mesh("Trunk", "cylinder", "trunk", (0, 1.2, 0), (0.45, 2.4, 0.45)),
        mesh("Crown_Low", "cone", "foliage_dark", (0, 3.4, 0), (3.4, 3.6, 3.4)),
        mesh("Crown_High", "cone", "foliage", (0, 5.4, 0), (2.4, 3.0, 2.4))])
    p["Oak"] = obj(None, comps=box_solid((1.0, 5, 1.0), (0, 2.5, 0)), children=[
        mesh("Trunk", "cylinder", "trunk", (0, 1.4, 0), (0.6, 2.8, 0.6)),
        mesh("Crown", "sphere", "foliage", (0, 4.2, 0), (4.4, 3.6, 4.4)),
        mesh("Crown_Side", "sphere", "foliage_light", (0.9, 3.6, 0.6), (2.6, 2.2, 2.6))])
    p["Palm"] = obj(None, comps=box_solid((0.7, 6, 0.7), (0, 3, 0)), children=[
        mesh("Trunk", "cylinder", "wood_light", (0, 2.8, 0), (0.35, 5.6, 0.35), rot=(4, 0, 3)),
        mesh("Leaf_1", "box", "foliage_light", (1.2, 5.6, 0), (2.6, 0.12, 0.7), rot=(0, 0, -18)),
        mesh("Leaf_2", "box", "foliage_light", (-1.2, 5.6, 0), (2.6, 0.12, 0.7), rot=(0, 0, 18)),
        mesh("Leaf_3", "box", "foliage", (0, 5.6, 1.2), (0.7, 0.12, 2.6), rot=(18, 0, 0)),
        mesh("Leaf_4", "box", "foliage", (0, 5.6, -1.2), (0.7, 0.12, 2.6), rot=(-18, 0, 0))])
    p["Bush"] = obj(None, children=[
        mesh("Leaves", "sphere", "foliage_dark", (0, 0.6, 0), (2.0, 1.3, 1.8)),
        mesh("Leaves_2", "sphere", "foliage", (0.6, 0.5, 0.3), (1.2, 0.9, 1.2))])
    p["Rock"] = obj(None, comps=box_solid((2.4, 1.6, 2.0), (0, 0.6, 0)), children=[
        mesh("Stone", "sphere", "rock", (0, 0.5, 0), (2.6, 1.6, 2.2), rot=(8, 20, 5)),
        mesh("Stone_2", "sphere", "rock", (0.9, 0.3, 0.5), (1.2, 0.9, 1.1), rot=(0, 40, 10))])
    p["Desert_Rock"] = obj(None, comps=box_solid((3.5, 3.5, 3.0), (0, 1.6, 0)), children=[
        mesh("Stone", "box", "rock_red", (0, 1.4, 0), (3.4, 2.8, 2.8), rot=(6, 25, 4)),
        mesh("Top", "box", "rock_red", (0.3, 3.1, 0.2), (2.4, 1.0, 2.0), rot=(-5, 40, 8))])
    p["Cactus"] = obj(None, children=[
        mesh("Stem", "capsule", "cactus", (0, 1.5, 0), (0.55, 1.6, 0.55)),
        mesh("Arm_L", "capsule", "cactus", (-0.55, 1.8, 0), (0.35, 0.6, 0.35)),
        mesh("Arm_R", "capsule", "cactus", (0.55, 2.2, 0), (0.35, 0.55, 0.35))])
    p["Street_Lamp"] = obj(None, comps=box_solid((0.4, 6, 0.4), (0, 3, 0)), children=[
        mesh("Pole", "cylinder", "steel_dark", (0, 3, 0), (0.18, 6, 0.18)),
        mesh("Arm", "box", "steel_dark", (0, 5.9, 0.7), (0.12, 0.12, 1.5)),
        mesh("Lamp", "box", "headlight", (0, 5.8, 1.35), (0.45, 0.15, 0.6), shadows=False)])
    p["Fence"] = obj(None, children=[
        mesh("Post_A", "box", "wood", (-2, 0.6, 0), (0.15, 1.2, 0.15)),
        mesh("Post_B", "box", "wood", (2, 0.6, 0), (0.15, 1.2, 0.15)),
        mesh("Rail_Top", "box", "wood_light", (0, 1.0, 0), (4.1, 0.12, 0.08)),
        mesh("Rail_Low", "box", "wood_light", (0, 0.5, 0), (4.1, 0.12, 0.08))])
    p["Sign"] = obj(None, children=[
        mesh("Post", "cylinder", "metal", (0, 1.3, 0), (0.12, 2.6, 0.12)),
        mesh("Board", "box", "blue", (0, 2.6, 0), (2.2, 1.0, 0.08)),
        mesh("Stripe", "box", "white", (0, 2.6, 0.05), (1.8, 0.12, 0.02))])

    # -------------------------------------------------------------- props
    p["Crate"] = obj(None, children=[
        mesh("Box", "box", "wood", (0, 0.5, 0), (1, 1, 1)),
        mesh("Band", "box", "wood_light", (0, 0.5, 0), (1.02, 0.2, 1.02))])
    p["Barrel"] = obj(None, children=[
        mesh("Drum", "cylinder", "blue", (0, 0.45, 0), (0.6, 0.9, 0.6)),
        mesh("Rim", "cylinder", "metal", (0, 0.88, 0), (0.62, 0.05, 0.62))])
    p["Cone"] = obj(None, children=[
        mesh("Base", "box", "orange", (0, 0.03, 0), (0.5, 0.06, 0.5)),
        mesh("Body", "cone", "orange", (0, 0.42, 0), (0.42, 0.75, 0.42)),
        mesh("Band", "cylinder", "white", (0, 0.45, 0), (0.3, 0.1, 0.3))])
    p["Barrier"] = obj(None, children=[
        mesh("Leg_A", "box", "white", (-1.2, 0.45, 0), (0.12, 0.9, 0.5)),
        mesh("Leg_B", "box", "white", (1.2, 0.45, 0), (0.12, 0.9, 0.5)),
        mesh("Plank", "box", "red", (0, 0.85, 0), (2.7, 0.3, 0.1)),
        mesh("Stripe_1", "box", "white", (-0.6, 0.85, 0.02), (0.35, 0.31, 0.1)),
        mesh("Stripe_2", "box", "white", (0.6, 0.85, 0.02), (0.35, 0.31, 0.1)),
        mesh("Lamp", "sphere", "light_amber", (1.2, 1.1, 0), (0.22, 0.22, 0.22), shadows=False)])
    p["Hay_Bale"] = obj(None, children=[
        mesh("Bale", "cylinder", "hay", (0, 0.7, 0), (1.4, 1.2, 1.4), rot=(0, 0, 90))])

    # ------------------------------------------------------------ vehicles
    p["Car"] = car()
    p["Police_Car"] = police_car()

    # --------------------------------------------------------- the living
    p["Person"] = person("cloth_blue")
    p["Policeman"] = person("police", cap=True)
    p["Cow"] = quadruped("cow", "cow_patch", 1.0)
    p["Deer"] = quadruped("deer", "deer", 0.8, antlers=True)
    p["Sheep"] = quadruped("sheep", "black", 0.6)

    # --------------------------------------------------------- route marks
    # Checkpoints are tall gates across the road; route markers are flat
    # chevrons lying on it; the two never share a shape or a colour.
    p["Checkpoint_Gate"] = obj(None, tag="Check_point", comps=box_trigger((11, 6, 3), (0, 3, 0)), children=[
        mesh("Pillar_L", "cylinder", "checkpoint", (-5.6, 3.2, 0), (0.5, 6.4, 0.5), shadows=False),
        mesh("Pillar_R", "cylinder", "checkpoint", (5.6, 3.2, 0), (0.5, 6.4, 0.5), shadows=False),
        mesh("Beam", "box", "checkpoint", (0, 6.5, 0), (11.7, 0.45, 0.45), shadows=False),
        mesh("Veil", "box", "checkpoint_veil", (0, 3.2, 0), (11.0, 6.2, 0.08), shadows=False),
        mesh("Flag", "box", "white", (0, 7.3, 0), (2.4, 1.1, 0.08)),
        mesh("Flag_Mark", "box", "checkpoint", (0, 7.3, 0.05), (1.6, 0.35, 0.02), shadows=False)])
    p["Path_Marker"] = obj(None, tag="path", comps=box_trigger((9, 3, 2), (0, 1.5, 0)), children=[
        mesh("Chevron_L", "box", "marker", (-0.75, 0.05, 0), (2.0, 0.06, 0.5), rot=(0, 40, 0), shadows=False),
        mesh("Chevron_R", "box", "marker", (0.75, 0.05, 0), (2.0, 0.06, 0.5), rot=(0, -40, 0), shadows=False),
        mesh("Chevron_L2", "box", "marker", (-0.75, 0.05, -1.4), (2.0, 0.06, 0.5), rot=(0, 40, 0),
             shadows=False),
        mesh("Chevron_R2", "box", "marker", (0.75, 0.05, -1.4), (2.0, 0.06, 0.5), rot=(0, -40, 0),
             shadows=False)])
    p["Start_Marker"] = obj(None, tag="start", comps=box_trigger((10, 3, 2), (0, 1.5, 0)), children=[
        mesh("Line", "box", "start_glow", (0, 0.04, 0), (8.5, 0.05, 0.6), shadows=False),
        mesh("Post_L", "box", "start_glow", (-4.6, 0.6, 0), (0.25, 1.2, 0.25), shadows=False),
        mesh("Post_R", "box", "start_glow", (4.6, 0.6, 0), (0.25, 1.2, 0.25), shadows=False)])


def car(body="red"):
    return obj(None, children=[
        mesh("Body", "box", body, (0, 0.65, 0), (1.8, 0.7, 4.2)),
        mesh("Cabin", "box", body, (0, 1.25, -0.2), (1.6, 0.6, 2.2)),
        mesh("Windows", "box", "glass", (0, 1.25, -0.2), (1.64, 0.44, 2.0)),
        mesh("Wheel_FL", "cylinder", "rubber", (-0.85, 0.35, 1.35), (0.7, 0.25, 0.7), rot=(0, 0, 90)),
        mesh("Wheel_FR", "cylinder", "rubber", (0.85, 0.35, 1.35), (0.7, 0.25, 0.7), rot=(0, 0, 90)),
        mesh("Wheel_RL", "cylinder", "rubber", (-0.85, 0.35, -1.35), (0.7, 0.25, 0.7), rot=(0, 0, 90)),
        mesh("Wheel_RR", "cylinder", "rubber", (0.85, 0.35, -1.35), (0.7, 0.25, 0.7), rot=(0, 0, 90)),
        mesh("Light_L", "box", "headlight", (-0.6, 0.7, 2.11), (0.35, 0.16, 0.04), shadows=False),
        mesh("Light_R", "box", "headlight", (0.6, 0.7, 2.11), (0.35, 0.16, 0.04), shadows=False),
        mesh("Tail_L", "box", "taillight", (-0.65, 0.75, -2.11), (0.3, 0.14, 0.04), shadows=False),
        mesh("Tail_R", "box", "taillight", (0.65, 0.75, -2.11), (0.3, 0.14, 0.04), shadows=False)])


def police_car():
    """A patrol car whose light bar turns, red and blue."""
    spin = {"Animator": {"clips": [{"name": "lights", "loop": True, "keys": [
        {"time": 0, "path": "Lights", "rotation": [0, 0, 0]}, {"time": 0.4, "path": "Lights", "rotation": [0, 180, 0]},
        {"time": 0.8, "path": "Lights", "rotation": [0, 360, 0]}]}]}}
    c = car("white")
    c["components"] = spin
    c["children"] += [
        mesh("Stripe", "box", "police", (0, 0.7, 0), (1.84, 0.22, 3.2)),
        mesh("Bar", "box", "steel_dark", (0, 1.6, -0.2), (1.2, 0.1, 0.3)),
        obj("Lights", pos=(0, 1.72, -0.2), children=[
            mesh("Red", "box", "light_red", (-0.3, 0, 0), (0.45, 0.16, 0.26), shadows=False),
            mesh("Blue", "box", "light_blue", (0.3, 0, 0), (0.45, 0.16, 0.26), shadows=False)])]
    return c


def person(cloth, cap=False):
    parts = [
        mesh("Legs", "box", "cloth_blue" if cloth != "police" else "police", (0, 0.45, 0), (0.38, 0.9, 0.24)),
        mesh("Body", "capsule", cloth, (0, 1.2, 0), (0.5, 0.42, 0.32)),
        mesh("Head", "sphere", "skin", (0, 1.72, 0), (0.26, 0.28, 0.26))]
    if cap:
        parts.append(mesh("Cap", "cylinder", "police", (0, 1.88, 0.03), (0.3, 0.1, 0.32)))
        parts.append(mesh("Badge", "box", "yellow", (0.12, 1.35, 0.17), (0.08, 0.1, 0.02), shadows=False))
    return obj(None, children=[obj("Figure", children=parts)])


def quadruped(coat, patch, size, antlers=False):
    parts = [
        mesh("Torso", "box", coat, (0, 1.0, 0), (0.9, 0.8, 1.9)),
        mesh("Patch", "box", patch, (0.2, 1.15, 0.2), (0.92, 0.5, 0.6)),
        mesh("Neck", "box", coat, (0, 1.35, 1.05), (0.4, 0.5, 0.45), rot=(-30, 0, 0)),
        mesh("Head", "box", coat, (0, 1.55, 1.35), (0.38, 0.38, 0.6)),
        mesh("Leg_FL", "box", coat, (-0.3, 0.35, 0.7), (0.18, 0.7, 0.18)),
        mesh("Leg_FR", "box", coat, (0.3, 0.35, 0.7), (0.18, 0.7, 0.18)),
        mesh("Leg_RL", "box", coat, (-0.3, 0.35, -0.7), (0.18, 0.7, 0.18)),
        mesh("Leg_RR", "box", coat, (0.3, 0.35, -0.7), (0.18, 0.7, 0.18))]
    if antlers:
        parts += [mesh("Antler_L", "box", "wood_light", (-0.2, 1.95, 1.25), (0.06, 0.5, 0.06), rot=(0, 0, 25)),
                  mesh("Antler_R", "box", "wood_light", (0.2, 1.95, 1.25), (0.06, 0.5, 0.06), rot=(0, 0, -25))]
    return obj(None, children=[obj("Figure", scale=size, children=parts)])


# A collapse to the side when a flag turns on: used by animals ("Dead") and
# pedestrians ("Dying").
def fall_clip(flag, seconds=0.6):
    return {"name": flag.lower(), "flag": flag, "loop": False, "keys": [
        {"time": 0, "path": "Figure", "rotation": [0, 0, 0]},
        {"time": seconds, "path": "Figure", "rotation": [0, 0, 88]}]}
