"""The "Gameplay" scene: the map, the trucks, the twenty levels, the hub
scripts with every field bound, the driving screen and its panels."""

import json
import os

from . import environment, medals, props, trucks
from .levels import Level, Refs
from .scene import Scene, obj, mesh, call
from .ui import rect, fill, image, group, label, button, dim, card

GM = "/GameManager"
GP = "/GP_Manager"

SOUNDS = {
    "music_cargo": {"file": "sounds/music_cargo.wav", "volume": 0.5},
    "music_parking": {"file": "sounds/music_parking.wav", "volume": 0.5},
    "police_siren": "sounds/police_siren.wav", "crash": "sounds/crash.wav", "fail_sting": "sounds/fail_sting.wav",
    "win_jingle": "sounds/win_jingle.wav", "coin": "sounds/coin.wav", "warning_beep": "sounds/warning_beep.wav",
    "cargo_thud": "sounds/cargo_thud.wav", "horn": "sounds/horn.wav", "door": "sounds/door.wav",
    "animal_cry": "sounds/animal_cry.wav", "confetti_pop": "sounds/confetti_pop.wav",
    "button_click": "sounds/button_click.wav", "engine_loop": "sounds/engine_loop.wav",
    "footsteps": "sounds/footsteps.wav", "cash_register": "sounds/cash_register.wav",
    "taxi_call": "sounds/taxi_call.wav",
    "ouch": "sounds/ouch.wav", "stone_crash": "sounds/stone_crash.wav", "hey_taxi": "sounds/hey_taxi.wav",
}
SPRITES = {
    "panel": {"file": "sprites/panel.png", "border": [12, 12, 12, 12]},
    "pause": "sprites/pause.png", "arrow": "sprites/arrow.png", "coin": "sprites/coin.png", "lock": "sprites/lock.png",
    "star": "sprites/star.png", "steering_wheel": "sprites/steering_wheel.png", "pedal_gas": "sprites/pedal_gas.png",
    "pedal_brake": "sprites/pedal_brake.png", "warning": "sprites/warning.png",
    # The headlight switch's two faces, off and on: each shows its own colours.
    "red_s": "sprites/lights_off.png", "green_s": "sprites/lights_on.png",
}

# The top banner strip covers the screen's top 56 units; the driving screen
# starts below it.
TOP = 62
BLUE = (0.16, 0.5, 0.9, 1)
GREEN = (0.2, 0.7, 0.32, 1)
DARK = (0.06, 0.08, 0.12, 0.72)


def load_sources(src):
    with open(os.path.join(src, "map.json")) as f:
        world_spec = json.load(f)
    with open(os.path.join(src, "trucks.json")) as f:
        truck_specs = json.load(f)["trucks"]
    levels = []
    lvl_dir = os.path.join(src, "levels")
    for name in sorted(os.listdir(lvl_dir)):
        if name.endswith(".json"):
            with open(os.path.join(lvl_dir, name)) as f:
                levels.append(json.load(f))
    with open(os.path.join(src, "taxi.json")) as f:
        taxi = json.load(f)
    return world_spec, truck_specs, levels, taxi


def build(world, world_spec, truck_specs, level_specs, taxi_spec):
    scene = Scene("Gameplay")
    scene.assets["sounds"] = dict(SOUNDS)
    scene.assets["sprites"] = dict(SPRITES)
    props.add_materials(scene)
    scene.material("paint", (1, 1, 1), roughness=0.45, metallic=0.15)
    props.add_prefabs(scene)

    refs = Refs()
    levels = []
    for desc in sorted(level_specs, key=lambda s: s["index"]):
        lvl = Level(world, desc, refs, truck_specs)
        levels.append((lvl, lvl.build()))
    if [l.index for l, _ in levels] != list(range(20)):
        raise ValueError("the levels must be indices 0 to 19, one each")

    from . import taxi as taxi_mod
    env = obj("Envionment", children=[
        environment.terrain(scene, world), environment.roads(scene, world), environment.lake(world),
        environment.lots(world, world_spec), environment.town(world, world_spec), environment.scenery(world, world_spec),
        environment.road_signs(world), taxi_mod.district(world, taxi_spec, truck_specs), environment.map_edge(world)])

    truck_objs = [trucks.truck(desc, i, truck_components(desc, i)) for i, desc in enumerate(truck_specs)]

    scene.objects = [
        obj("Ads", comps={"AdService": {"drivingScreen": "/Vex_Canvas", "dialogs": ["/Canvas/Paused_Panel"]}}),
        obj("Vehicle_Kit", comps={"VehicleKitSettings": {"sensitivity": 3.0, "gravity": 3.0}}),
        hub_game_manager(levels, truck_specs, refs),
        hub_gp_manager(level_specs),
        obj("MyPathManager", comps={"MyPathManager": {
            "CheckPointManage": [f"{l.path}/Checkpoints" for l, _ in levels]}}),
        obj("Route_Line", comps={"LineRenderer": {"width": 1.6, "color": [0.15, 0.6, 1.0, 0.75]},
                                 "Line_Controller": {}}),
        obj("Lr_Testing", comps={"Lr_Testing": {"points": [f"{l.path}/Waypoints" for l, _ in levels],
                                                "Line": "/Route_Line"}}),
        env,
        taxi_mod.shift(world, taxi_spec["shift"], truck_specs, taxi_shift_fields()),
        obj("Levels", children=[o for _, o in levels]),
        # Each truck is a root of its own: the taxi stop control holds the rigid
        # body on the root of its hierarchy.
        *truck_objs,
        vex_camera(),
        effects(),
        audio(),
        vex_canvas(),
        canvas(),
    ]
    return scene, levels


def truck_components(desc, index):
    path = f"/{desc['name']}"
    comps = {"Rigidbody": {"mass": float(desc["mass"]), "drag": 0.05, "angularDrag": 0.01}}
    # The on-screen control set reads the keyboard for the truck it drives.
    comps["VehicleController"] = {"wheelCount": desc["wheels"], "wheels": trucks.wheel_paths(desc, path),
                                  "wheelRadius": trucks.WHEEL_R, "power": float(desc["power"]), "keyboard": False}
    comps["VehicleCameraConfig"] = {"automaticFit": False, "distance": 13.0, "height": 9.0}
    comps["Truck_Collision"] = {"Hit_Car": "/Canvas/HUD/Penalty_Box/Hit_Car", "_PArticle_1": "/FX/PArticle_1",
                                "Notice": "/Canvas/Penalty_Note"}
    comps["Headlights"] = {"Lamps": "./Headlights", "Switch": "/Canvas/HUD/Start_btn", "Lit": "green_s"}
    comps["TaxiControls"] = {"CarPoint": "./CarPoint", "CarPointinside": "./CarPointinside",
                             "CarPointoutside": "./CarPointoutside", "Door": "./Door"}
    comps["CarCollision"] = {"Health": 100}
    return comps


def hub_game_manager(levels, truck_specs, refs):
    trucks_path = [f"/{t['name']}" for t in truck_specs]
    fields = {
        "m_timerLabel": "/Canvas/HUD/Timer/Label",
        "Level_NO_Text_UI": "/Canvas/HUD/Level_Box/Number",
        "s_minutes": [5], "s_second": [30],
        "Edit_Time_Text": "/Canvas/Paused_Panel/Card/Time",
        "Edit_Time_Text_Fail_Panel": "/Canvas/Fail_Panel/Card/Time",
        "Levelno": [l.path for l, _ in levels],
        "Truckno": trucks_path,
        "Startingpoint": [l.start_path for l, _ in levels],
        "Vex_Canvas": "/Vex_Canvas",
        "Vex_Camera": "/Vex_Camera",
        "Mini_map": "/Canvas/Mini_map",
        "Police_Cut_Scene": refs.as_list("Police_Cut_Scene", 8),
        "Police_Men": refs.as_list("Police_Men", 8),
        "Hit_Start_Level_Start": refs.as_list("Hit_Start_Level_Start", 8),
        "Item_Load_Hit_End": refs.as_list("Item_Load_Hit_End", 10),
        "WoodBox_All_ITem_Start": refs.as_list("WoodBox_All_ITem_Start", 8),
        "WoodBox_All_ITem_End": refs.as_list("WoodBox_All_ITem_End", 10),
        "Confetti": refs.as_list("Confetti", 10),
        "Level_8_Truck_Accident_Animation": refs.as_list("Level_8_Truck_Accident_Animation", 3),
        "Level_9_Truck_Accident_Animation": refs.as_list("Level_9_Truck_Accident_Animation", 3),
        "Mini_Map": "/Canvas/Mini_map/Frame",
        "Spark_HIT_Particle_Truck_1": "/Vex_Camera/Spark_HIT_Particle_Truck_1",
        "Spark_HIT_Particle_Truck_2": "/Vex_Camera/Spark_HIT_Particle_Truck_2",
        "Spark_HIT_Particle_Truck_3": "/Vex_Camera/Spark_HIT_Particle_Truck_3",
        "Envionment": "/Envionment",
        "I_Shape": "/Envionment/I_Shape",
        "Black_Panel": "/Canvas/Black_Panel",
        "Security_Checking": "/Canvas/Security_Checking",
        "Warning_Panel": "/Canvas/Warning_Panel",
        "Truck_Asset": [f"{p}/Cargo" for p in trucks_path],
        "Police_Siren": "/Audio/Police_Siren",
        "Car_Accident": "/Audio/Car_Accident",
        "Start_btn": "/Canvas/HUD/Start_btn",
        "Red_S": "red_s", "Green_S": "green_s",
        "Fail_Sound": "/Audio/Fail_Sound", "Win_Sound": "/Audio/Win_Sound",
        "Check_Point_Sound": "/Audio/Check_Point_Sound", "Ouch_Sound": "/Audio/Ouch_Sound",
        "Truck_Stone_Accident": "/Audio/Truck_Stone_Accident", "Crane_Sound": "/Audio/Crane_Sound",
        "Alert": "/Audio/Alert",
        "Confetti_Pack": [f"{p}/Confetti" for p in trucks_path],
        "Camera___Truck": [f"{p}/Finish_Camera" for p in trucks_path],
        "Gp_Music": ["/Audio/Music_Cargo", "/Audio/Music_Parking"],
    }
    for name in ["Car_Destory_Level_1", "Level_1_Cut_Scene", "Desert_Rock_level_4_End", "Sack_Box_Level_3_End",
                 "Truck_Accident_Level_4", "Ending_Level_4", "Truck_Level4_End_Accident", "Level_4_End_Animal",
                 "Level_5_Start_Animal_Animation", "Level_6_Start_Animal_Animation",
                 "Level_8_Start_Animal_Animation"]:
        if name not in refs.single:
            raise ValueError(f"no level fills the game manager's {name}")
        fields[name] = refs.single[name]
    return obj("GameManager", comps={"GameManager": fields})


def hub_gp_manager(level_specs):
    coins = [s["coins"] for s in sorted(level_specs, key=lambda s: s["index"])]
    return obj("GP_Manager", comps={"GP_Manager": {
        "Paused_Panel": "/Canvas/Paused_Panel", "Complete_Panel": "/Canvas/Complete_Panel",
        "Fail_Panel": "/Canvas/Fail_Panel", "Coins": coins, "Check_Point_Trigger": "/Canvas/Check_Point_Trigger",
        "Completecointext": "/Canvas/Complete_Panel/Card/Coins/Amount",
        "Fail_Reason": "/Canvas/Fail_Panel/Card/Reason"},
        "Medal_Targets": medals.targets(level_specs),
        "Level_Records": {
            "Targets": "/GP_Manager", "Stars": [f"/Canvas/Complete_Panel/Card/Stars/Star_{i}" for i in range(3)],
            "Time_Text": "/Canvas/Complete_Panel/Card/Result/Time", "Best_Text": "/Canvas/Complete_Panel/Card/Result/Best",
            "New_Best": "/Canvas/Complete_Panel/Card/New_Best"}})


def vex_camera():
    """The kit's follow camera. The three checkpoint effects ride with it,
    where the truck is in its view, so their sparks fly round the truck."""
    sparks = [obj(f"Spark_HIT_Particle_Truck_{i + 1}", active=False, pos=p)
              for i, p in enumerate([(-1.6, -1.0, 15.0), (1.6, -1.0, 15.0), (0, 1.2, 16.5)])]
    return obj("Vex_Camera", pos=(-640, 12, 240), rot=(20, 180, 0), children=sparks, comps={
        "Camera": {"fov": 60, "priority": 0},
        "VehicleCamera": {"pitch": 27.24, "distance": 13.0, "height": 9.0, "followSpeed": 5.0, "turnSpeed": 2.5}})


def effects():
    # The marker a crash leaves: a warning beacon with a soft glow.
    marker = obj("PArticle_1", active=False, children=[
        mesh("Sign", "cone", "warning_glow", (0, 0, 0), (0.9, 1.1, 0.9), shadows=False),
        mesh("Ring", "cylinder", "white", (0, -0.45, 0), (1.3, 0.08, 1.3), shadows=False)])
    return obj("FX", children=[marker])


def audio():
    def src(name, clip, loop=False, volume=1.0):
        return obj(name, comps={"AudioSource": {"clip": clip, "loop": loop, "volume": volume}})
    return obj("Audio", children=[
        src("Music_Cargo", "music_cargo", True, 0.6), src("Music_Parking", "music_parking", True, 0.6),
        src("Police_Siren", "police_siren"), src("Car_Accident", "crash"), src("Fail_Sound", "fail_sting"),
        src("Win_Sound", "win_jingle"), src("Check_Point_Sound", "coin"), src("Ouch_Sound", "ouch"),
        src("Truck_Stone_Accident", "stone_crash"), src("Crane_Sound", "cargo_thud"), src("Alert", "warning_beep"),
        src("Click", "button_click"), src("Fare", "cash_register")])


# ------------------------------------------------------------------ canvas

def gp(btn):
    return [call(GP, "GP_Manager.Gp_Manager", btn)]


def hud():
    return group("HUD", fill(), children=[
        image("Timer", rect((0.5, 0), (230, 66), (0, TOP), pivot=(0.5, 0)), DARK, sprite="panel", raycast=False,
              children=[label("Label", "05:30", fill(), size=46, bold=True)]),
        image("Level_Box", rect((0, 0), (170, 66), (14, TOP)), DARK, sprite="panel", raycast=False, children=[
            label("Caption", "LEVEL", rect((0, 0.5), (90, 40), (14, 0), pivot=(0, 0.5)), size=22,
                  col=(0.75, 0.85, 1, 1), align="left"),
            label("Number", "1", rect((1, 0.5), (70, 56), (-12, 0), pivot=(1, 0.5)), size=42, bold=True,
                  align="right")]),
        image("Penalty_Box", rect((1, 0), (150, 66), (-104, TOP), pivot=(1, 0)), DARK, sprite="panel", raycast=False,
              children=[
                  image("Icon", rect((0, 0.5), (42, 42), (14, 0), pivot=(0, 0.5)), (1, 1, 1, 1), sprite="warning",
                        raycast=False),
                  label("Hit_Car", "0/4", rect((1, 0.5), (90, 56), (-12, 0), pivot=(1, 0.5)), size=38, bold=True,
                        align="right")]),
        button("Pause", None, rect((1, 0), (76, 66), (-14, TOP), pivot=(1, 0)), gp("Paused"), DARK, icon="pause"),
        button("Route_Hint", "ROUTE", rect((0, 0), (124, 50), (14, TOP + 318)), gp("checkpoint"), DARK, size=24),
        lights_switch(),
        button("Control_Switch", None, rect((1, 0.5), (96, 78), (-14, 0), pivot=(1, 0.5)),
               [call(GM, "GameManager.ChangeCont")], DARK, icon="steering_wheel"),
        speedometer()])


def lights_switch():
    """The headlight switch. Its face is its own picture, off or on
    (GameManager.Image_Change swaps them), untinted so that it shows its own
    colours; the label sits on the face's plain lower third."""
    b = button("Start_btn", None, rect((1, 0.5), (96, 78), (-14, -96), pivot=(1, 0.5)),
               [call(GM, "GameManager.Image_Change")], (1, 1, 1, 1), sprite="red_s")
    b["children"] = [label("Label", "LIGHTS", rect((0.5, 1), (96, 26), (0, -3), pivot=(0.5, 1)), size=19, bold=True)]
    return b


def speedometer():
    """Speed and gear, bottom centre between the steering and the pedals:
    narrow enough to stay clear of both in a tall window."""
    path = "/Canvas/HUD/Speedo"
    return image("Speedo", rect((0.5, 1), (150, 96), (0, -24), pivot=(0.5, 1)), DARK, sprite="panel", raycast=False,
                 comps={"Speed_Readout": {"Speed": f"{path}/Speed", "Gear": f"{path}/Gear/Label"}}, children=[
                     label("Speed", "0", rect((0.5, 0), (130, 56), (0, 4), pivot=(0.5, 0)), size=46, bold=True),
                     label("Unit", "km/h", rect((0, 1), (64, 30), (14, -6), pivot=(0, 1)), size=18,
                           col=(0.75, 0.85, 1, 1), align="left"),
                     image("Gear", rect((1, 1), (48, 32), (-12, -6), pivot=(1, 1)), (1, 1, 1, 0.14), sprite="panel",
                           raycast=False, children=[label("Label", "N", fill(), size=24, bold=True)])])


def minimap():
    # Below the transition overlay's top bar, which a finish lays over it.
    return image("Mini_map", rect((0, 0), (230, 230), (14, TOP + 82)), (0.05, 0.07, 0.1, 0.85), sprite="panel",
                 raycast=False, comps={"Minimap": {"height": 140, "viewSize": 220}}, children=[
                     image("Frame", fill(6), (0.2, 0.3, 0.25, 0.6), raycast=False),
                     image("Arrow", rect((0.5, 0.5), (26, 26)), (1, 0.85, 0.2, 1), sprite="arrow", raycast=False)])


def vex_canvas():
    """The on-screen driving controls, a canvas of their own under the
    panels. The pedals are always there; the steering is either two buttons
    or a wheel, the two schemes of the kit's control set that the game
    switches between. Each button's input rises while it is held; the brake
    also holds the truck hard in parking levels."""
    def control(name, r, col, sprite=None, text=None, brake=False, tag=None):
        comps = {"Vex_UIController": {}}
        if brake:
            comps["EventTrigger"] = {"onPointerDown": [call(".", "Vex_UIController.break_down")],
                                     "onPointerUp": [call(".", "Vex_UIController.break_up")]}
        b = button(name, text, r, [], col, sprite=sprite or "panel", size=72, extra=comps)
        if tag:
            # A name plate on the pedal, so that the two pedals differ by
            # word and by shape, not by their thin coloured strips alone.
            b["children"] = [image("Tag", rect((0.5, 0), (r["size"][0] - 16, 30), (0, 10), pivot=(0.5, 0)),
                                   (0.04, 0.05, 0.07, 0.88), sprite="panel", raycast=False,
                                   children=[label("Label", tag, fill(), size=20, bold=True)])]
        return b
    pedal = (0.2, 0.2, 0.24, 0.85)
    root = "/Vex_Canvas"
    return obj("Vex_Canvas", comps={
        "Canvas": {"referenceWidth": 1280, "referenceHeight": 720, "match": 0.5, "sortOrder": 0},
        "RectTransform": fill(),
        "VehicleControls": {"gas": f"{root}/Pedals/Gas", "brake": f"{root}/Pedals/Brake",
                            "left": f"{root}/Buttons/Steer_Left", "right": f"{root}/Buttons/Steer_Right",
                            "steeringWheel": f"{root}/Wheel/Steering_Wheel",
                            "schemes": [f"{root}/Buttons", None, f"{root}/Wheel", None], "controlScheme": 0,
                            "keyboard": True}}, children=[
        group("Buttons", fill(), children=[
            control("Steer_Left", rect((0, 1), (130, 130), (24, -28), pivot=(0, 1)), DARK, text="\u25c0"),
            control("Steer_Right", rect((0, 1), (130, 130), (174, -28), pivot=(0, 1)), DARK, text="\u25b6")]),
        group("Wheel", fill(), active=False, children=[
            image("Steering_Wheel", rect((0, 1), (230, 230), (30, -20), pivot=(0, 1)), (1, 1, 1, 0.92),
                  sprite="steering_wheel", comps={"SteeringWheel": {"maxAngle": 180, "returnSpeed": 360}})]),
        group("Pedals", fill(), children=[
            control("Brake", rect((1, 1), (156, 112), (-170, -28), pivot=(1, 1)), pedal, sprite="pedal_brake",
                    brake=True, tag="BRAKE"),
            control("Gas", rect((1, 1), (112, 196), (-36, -28), pivot=(1, 1)), pedal, sprite="pedal_gas",
                    tag="GAS")])])


def panel_buttons(buttons, y=0.82):
    n = len(buttons)
    out = []
    for i, (name, text, calls, col) in enumerate(buttons):
        x = (i - (n - 1) / 2) * 200
        out.append(button(name, text, rect((0.5, y), (180, 70), (x, 0), pivot=(0.5, 0.5)), calls, col, size=28))
    return out


def canvas():
    paused = group("Paused_Panel", fill(), active=False, comps={"Banner_Ads": {}}, children=[dim(), card("Card", (640, 420), [
        label("Title", "PAUSED", rect((0.5, 0.16), (600, 70)), size=54, bold=True),
        label("Caption", "TIME LEFT", rect((0.5, 0.36), (600, 40)), size=24, col=(0.7, 0.8, 1, 1)),
        label("Time", "05:30", rect((0.5, 0.5), (600, 60)), size=48, bold=True),
        button("Settings", "SETTINGS", rect((0.5, 0.66), (220, 46)),
               [call("/Canvas/Paused_Panel/Card/Settings", "SettingsLink.Open")], DARK, size=24,
               extra={"SettingsLink": {}})] + panel_buttons([
            ("Home", "HOME", gp("home"), DARK), ("Restart", "RESTART", gp("restart"), BLUE),
            ("Resume", "RESUME", gp("Resume"), GREEN)]))])
    complete = group("Complete_Panel", fill(), active=False, children=[dim(), card("Card", (680, 460), [
        label("Title", "LEVEL COMPLETE", rect((0.5, 0.14), (640, 70)), size=50, bold=True, col=(0.55, 1, 0.6, 1)),
        group("Stars", rect((0.5, 0.3), (300, 70)), children=[
            image(f"Star_{i}", rect((0.5, 0.5), (64, 64), ((i - 1) * 84, 0)), (1, 0.85, 0.25, 1), sprite="star",
                  raycast=False) for i in range(3)]),
        label("New_Best", "NEW BEST", rect((0.5, 0.3), (170, 40), (240, 0)), size=26, bold=True,
              col=(1, 0.85, 0.25, 1), active=False),
        group("Result", rect((0.5, 0.44), (600, 44)), children=[
            label("Time", "TIME", rect((0.5, 0.5), (280, 44), (-145, 0)), size=30, bold=True),
            label("Best", "BEST", rect((0.5, 0.5), (280, 44), (145, 0)), size=30, col=(0.7, 0.8, 1, 1))]),
        group("Coins", rect((0.5, 0.58), (400, 70)), children=[
            image("Coin", rect((0.5, 0.5), (56, 56), (-110, 0)), (1, 1, 1, 1), sprite="coin", raycast=False),
            label("Plus", "+", rect((0.5, 0.5), (40, 60), (-56, 0)), size=44, bold=True, col=(1, 0.85, 0.3, 1)),
            label("Amount", "0", rect((0.5, 0.5), (190, 60), (64, 0)), size=48, bold=True, align="left",
                  col=(1, 0.85, 0.3, 1))])] + panel_buttons([
            ("Home", "HOME", gp("home"), DARK), ("Restart", "RESTART", gp("restart"), BLUE),
            ("Next", "NEXT", [call(GP, "GP_Manager.Next")], GREEN)]))])
    fail = group("Fail_Panel", fill(), active=False, children=[dim(), card("Card", (640, 420), [
        label("Title", "LEVEL FAILED", rect((0.5, 0.14), (600, 70)), size=52, bold=True, col=(1, 0.5, 0.45, 1)),
        label("Reason", "", rect((0.5, 0.285), (600, 40)), size=28, bold=True, col=(1, 0.85, 0.8, 1)),
        label("Caption", "TIME LEFT", rect((0.5, 0.39), (600, 40)), size=24, col=(0.7, 0.8, 1, 1)),
        label("Time", "05:30", rect((0.5, 0.515), (600, 60)), size=48, bold=True),
        button("Settings", "SETTINGS", rect((0.5, 0.66), (220, 46)),
               [call("/Canvas/Fail_Panel/Card/Settings", "SettingsLink.Open")], DARK, size=24,
               extra={"SettingsLink": {}})] + panel_buttons([
            ("Home", "HOME", gp("home"), DARK), ("Restart", "RESTART", gp("restart"), BLUE)]))])
    warning = group("Warning_Panel", fill(), active=False, children=[
        image("Banner", rect((0.5, 0), (560, 84), (0, 92), pivot=(0.5, 0)), (0.8, 0.12, 0.1, 0.9), sprite="panel",
              raycast=False, children=[
                  label("Text", "CAREFUL! PENALTY", fill(), size=40, bold=True),
                  image("Icon_L", rect((0, 0.5), (52, 52), (18, 0), pivot=(0, 0.5)), (1, 1, 1, 1), sprite="warning",
                        raycast=False)])])
    note_path = "/Canvas/Penalty_Note"
    penalty_note = group("Penalty_Note", fill(), comps={"Penalty_Notice": {
        "Banner": f"{note_path}/Banner", "Message": f"{note_path}/Banner/Text"}}, children=[
        # Below the minimap and level with the route button, clear of both
        # in a tall window too.
        image("Banner", rect((0.5, 0), (440, 60), (0, 392), pivot=(0.5, 0)), (0.12, 0.06, 0.04, 0.88), sprite="panel",
              raycast=False, active=False, children=[
                  image("Icon", rect((0, 0.5), (40, 40), (14, 0), pivot=(0, 0.5)), (1, 1, 1, 1), sprite="warning",
                        raycast=False),
                  label("Text", "", rect((0.5, 0.5), (350, 50), (22, 0)), size=30, bold=True)])])
    hint = group("Check_Point_Trigger", fill(), active=False, children=[
        image("Card", rect((0.5, 0), (700, 120), (0, 180), pivot=(0.5, 0)), (0.05, 0.25, 0.4, 0.9), sprite="panel",
              raycast=False, children=[
                  label("Line_1", "Drive through the glowing gates in order.", rect((0.5, 0.3), (680, 44)), size=28,
                        bold=True),
                  label("Line_2", "The blue line shows the way; yellow arrows mark the road.",
                        rect((0.5, 0.72), (680, 40)), size=21, col=(0.75, 0.9, 1, 1))])])
    black = group("Black_Panel", fill(), active=False, children=[
        image("Shade", fill(), (0, 0, 0, 0.18), raycast=False),
        image("Bar_Top", rect((0, 0), (0, 140), anchor_max=(1, 0), pivot=(0.5, 0)), (0, 0, 0, 1), raycast=False),
        image("Bar_Bottom", rect((0, 1), (0, 110), anchor_max=(1, 1), pivot=(0.5, 1)), (0, 0, 0, 1), raycast=False)])
    lights = 8
    scan_keys = []
    for i in range(lights):
        scan_keys += [{"time": round(i * 0.3, 2), "path": f"Bar/Light_{i}", "active": True},
                      {"time": round(i * 0.3 + 0.3, 2), "path": f"Bar/Light_{i}", "active": False}]
    scan = {"Animator": {"clips": [{"name": "scan", "loop": True, "keys": sorted(scan_keys, key=lambda k: k["time"])}]}}
    security = group("Security_Checking", fill(), active=False, comps=scan, children=[
        image("Badge", rect((0.5, 0), (110, 110), (0, 150), pivot=(0.5, 0)), (0.55, 0.75, 1, 1), sprite="star",
              raycast=False),
        label("Title", "SECURITY CHECK", rect((0.5, 0), (800, 64), (0, 266), pivot=(0.5, 0)), size=50, bold=True),
        label("Text", "Police officers are inspecting your truck", rect((0.5, 0), (800, 40), (0, 330), pivot=(0.5, 0)),
              size=28, col=(0.8, 0.88, 1, 1)),
        image("Bar", rect((0.5, 0), (440, 18), (0, 380), pivot=(0.5, 0)), (1, 1, 1, 0.25), raycast=False, children=[
            image(f"Light_{i}", rect((0, 0.5), (48, 18), (4 + i * 55, 0), pivot=(0, 0.5)), (0.3, 0.7, 1, 1),
                  active=False, raycast=False) for i in range(lights)])])
    return obj("Canvas", comps={
        # minWidth: the taxi HUD's top row (fare, rides, clock, health) stays
        # apart in a tall, narrow window.
        "Canvas": {"referenceWidth": 1280, "referenceHeight": 720, "match": 0.5, "sortOrder": 1,
                   "minWidth": 1100},
        "Driving_Screen": {"Vex_Canvas": "/Vex_Canvas", "Black_Panel": "/Canvas/Black_Panel", "Hide": ["/Canvas/HUD"]}},
        children=[hud(), minimap(), taxi_hud(), warning, penalty_note, hint, black, security, paused, complete, fail,
                  taxi_result()])


# ------------------------------------------------------------- taxi shift

TAXI_HUD = "/Canvas/Taxi_HUD"
TAXI_RESULT = "/Canvas/Taxi_Result"


def taxi_shift_fields():
    """What the taxi shift shows and hides around the rides."""
    district = "/Envionment/Taxi_District"
    return {
        "Hide_In_Shift": ["/Canvas/HUD/Timer", "/Canvas/HUD/Level_Box", "/Canvas/HUD/Penalty_Box",
                          "/Canvas/HUD/Route_Hint", "/Lr_Testing", f"{district}/Pick", f"{district}/Drop",
                          f"{district}/Passenger"],
        "Taxi_HUD": TAXI_HUD, "Driving_HUD": "/Canvas/HUD",
        "Clock_Text": f"{TAXI_HUD}/Clock/Label", "Fare_Text": f"{TAXI_HUD}/Fare_Box/Value",
        "Health_Text": f"{TAXI_HUD}/Health_Box/Value", "Rides_Text": f"{TAXI_HUD}/Rides_Box/Value",
        "Hint_Text": f"{TAXI_HUD}/Hint/Text",
        "Result_Panel": TAXI_RESULT, "Result_Title": f"{TAXI_RESULT}/Card/Title",
        "Result_Rides": f"{TAXI_RESULT}/Card/Rides/Value", "Result_Fares": f"{TAXI_RESULT}/Card/Fares/Value",
        "Result_Damage": f"{TAXI_RESULT}/Card/Damage/Value", "Result_Best": f"{TAXI_RESULT}/Card/Best/Value",
        "New_Best": f"{TAXI_RESULT}/Card/New_Best",
        "Pause_Time": "/Canvas/Paused_Panel/Card/Time", "Fare_Sound": "/Audio/Fare"}


def stat_box(name, caption, value, r, value_col=(1, 1, 1, 1)):
    """A HUD box with a caption on the left and a value on the right, as
    the level's number and penalties are shown."""
    return image(name, r, DARK, sprite="panel", raycast=False, children=[
        label("Caption", caption, rect((0, 0.5), (90, 40), (14, 0), pivot=(0, 0.5)), size=22,
              col=(0.75, 0.85, 1, 1), align="left"),
        label("Value", value, rect((1, 0.5), (110, 56), (-12, 0), pivot=(1, 0.5)), size=38, bold=True,
              align="right", col=value_col)])


def taxi_hud():
    """The shift's clock, fare meter, rides and car health, and the line
    that says what to do next. The level's own timer, number and penalties
    are hidden during a shift; pause, horn and control switch stay."""
    return group("Taxi_HUD", fill(), active=False, children=[
        image("Clock", rect((0.5, 0), (230, 66), (0, TOP), pivot=(0.5, 0)), DARK, sprite="panel", raycast=False,
              children=[label("Label", "05:00", fill(), size=46, bold=True)]),
        stat_box("Fare_Box", "FARE", "--", rect((0, 0), (200, 66), (14, TOP)), (1, 0.85, 0.3, 1)),
        stat_box("Rides_Box", "RIDES", "0", rect((0, 0), (170, 66), (224, TOP))),
        stat_box("Health_Box", "CAR", "100", rect((1, 0), (190, 66), (-104, TOP), pivot=(1, 0))),
        image("Hint", rect((0.5, 0), (640, 50), (0, TOP + 76), pivot=(0.5, 0)), (0.05, 0.25, 0.4, 0.85),
              sprite="panel", raycast=False, children=[
                  label("Text", "Drive to the waiting passenger", fill(), size=28, bold=True)])])


def taxi_result():
    def row(name, caption, y, col=(1, 1, 1, 1)):
        return group(name, rect((0.5, y), (460, 50)), children=[
            label("Caption", caption, rect((0, 0.5), (240, 44), pivot=(0, 0.5)), size=28, col=(0.7, 0.8, 1, 1),
                  align="left"),
            label("Value", "0", rect((1, 0.5), (220, 50), pivot=(1, 0.5)), size=38, bold=True, align="right",
                  col=col)])
    return group("Taxi_Result", fill(), active=False, children=[dim(), card("Card", (680, 500), [
        label("Title", "SHIFT OVER", rect((0.5, 0.12), (640, 70)), size=50, bold=True, col=(1, 0.85, 0.3, 1)),
        row("Rides", "RIDES", 0.27), row("Fares", "FARES", 0.38, (1, 0.85, 0.3, 1)),
        row("Damage", "DAMAGE", 0.49, (1, 0.6, 0.5, 1)), row("Best", "BEST SHIFT", 0.6),
        label("New_Best", "NEW BEST SHIFT!", rect((0.5, 0.7), (600, 40)), size=28, bold=True,
              col=(0.55, 1, 0.6, 1), active=False)] + panel_buttons([
            ("Home", "HOME", gp("home"), DARK), ("Retry", "RETRY", gp("restart"), GREEN)], y=0.86))])
