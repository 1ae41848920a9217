"""The "MainMenu" scene: the garage showroom with its orbiting camera and
the trucks on a turntable, and the menu's panels: main, exit confirmation,
garage, mode, the two level panels and the loading panel."""

from . import medals, props, trucks
from .scene import Scene, obj, mesh, call
from .ui import rect, fill, image, group, label, button, dim, card

MENU = "/Menu"
TAXI_MODE = "/Taxi_Mode"
GREEN = (0.2, 0.7, 0.32, 1)
BLUE = (0.16, 0.5, 0.9, 1)
ORANGE = (0.95, 0.55, 0.12, 1)
DARK = (0.06, 0.08, 0.12, 0.78)
RED = (0.8, 0.2, 0.16, 1)


def mm(btn):
    return [call(MENU, "MM_Manager.MainMenu", btn)]


def build(truck_specs, level_specs, sounds, sprites):
    s = Scene("MainMenu")
    s.assets["sounds"] = {k: sounds[k] for k in ("button_click", "horn", "music_cargo", "cash_register")}
    s.assets["sprites"] = dict(sprites)
    props.add_materials(s)
    s.material("paint", (1, 1, 1), roughness=0.45, metallic=0.15)
    props.add_prefabs(s)
    s.prefabs = {k: v for k, v in s.prefabs.items() if k in ("Barrel", "Crate", "Cone", "Street_Lamp")}

    vehicles = [f"/Garage/Trucks/{t['name']}" for t in truck_specs]
    buttons = [f"/Canvas/Level_Selection_Panel/{i}" for i in range(10)]
    buttons += [f"/Canvas/Level_Selection_Panel_1/{level_button_name(i)}" for i in range(10, 20)]
    s.objects = [
        obj("Ads", comps={"AdService": {"dialogs": ["/Canvas/Exit_Panel"],
                                        "keepClear": ["/Canvas/Loading_Panel/Bar", "/Canvas/Loading_Panel/Tip"]}}),
        obj("Menu", comps={"MM_Manager": {
            "MainMenu_Panel": "/Canvas/MainMenu_Panel", "Truck_Selection_Panel": "/Canvas/Truck_Selection_Panel",
            "Level_Selection_Panel": "/Canvas/Level_Selection_Panel", "Loading_Panel": "/Canvas/Loading_Panel",
            "Exit_Panel": "/Canvas/Exit_Panel", "Buy_btn": "/Canvas/Truck_Selection_Panel/Buy_btn",
            "Select_btn": "/Canvas/Truck_Selection_Panel/Select_btn", "Point_Truck": "/Garage/Point_Truck",
            "NotEnoughCash_Panel": "/Canvas/NotEnoughCash_Panel", "Mode_Selection_Panel": "/Canvas/Mode_Selection_Panel",
            "Level_Selection_Panel_1": "/Canvas/Level_Selection_Panel_1", "env": "/env", "Vehicles": vehicles,
            "Edit_Price": "/Canvas/Truck_Selection_Panel/Price_Box/Price",
            "CompleteText_Coin": "/Canvas/Truck_Selection_Panel/Coin_Box/Coins",
            "Click_Btn_Sound": "/Sounds/Click", "Selection_btn": "/Sounds/Arrow", "Horn__": "/Sounds/Horn",
            "All_levels": buttons}}),
        obj("Taxi_Mode", comps={"Taxi_Mode": {"Menu": MENU}}),
        showroom(),
        obj("Showroom_Camera", pos=(-4.3, 4.2, -11.7), rot=(14, 20, 0), comps={
            "Camera": {"fov": 50, "priority": 0},
            "RotateAround": {"target": "/Garage/Point_Truck", "distance": 12.5, "rotationSpeed": 1.0,
                             "yMinLimit": 4, "yMaxLimit": 40}}),
        garage(truck_specs),
        obj("Sounds", children=[
            obj("Click", comps={"AudioSource": {"clip": "button_click"}}),
            obj("Arrow", comps={"AudioSource": {"clip": "button_click", "volume": 0.7}}),
            obj("Horn", comps={"AudioSource": {"clip": "horn"}}),
            obj("Music", comps={"AudioSource": {"clip": "music_cargo", "loop": True, "playOnAwake": True,
                                                "volume": 0.45}})]),
        canvas(level_specs, truck_specs),
    ]
    return s


def level_button_name(index):
    """The name a level button's lock reads as its level number. "Cargo"
    buttons carry their level index; the first "Parking" button a number of
    0 or less, since the parking unlock value is 0 until that level is
    completed; the other "Parking" buttons their level index."""
    if index == 10:
        return "0"
    return str(index)


# ------------------------------------------------------------------ world

def showroom():
    parts = [
        mesh("Floor", "box", "concrete", (0, -0.1, 0), (60, 0.2, 60), shadows=False),
        mesh("Floor_Stripe_1", "box", "yellow", (-9, 0.01, 0), (0.3, 0.02, 30), shadows=False),
        mesh("Floor_Stripe_2", "box", "yellow", (9, 0.01, 0), (0.3, 0.02, 30), shadows=False),
        mesh("Back_Wall", "box", "paint", (0, 6, 16), (40, 12, 0.5), tint=(0.35, 0.4, 0.5)),
        mesh("Front_Wall_L", "box", "paint", (-13.5, 6, -16), (9, 12, 0.5), tint=(0.35, 0.4, 0.5)),
        mesh("Front_Wall_R", "box", "paint", (13.5, 6, -16), (9, 12, 0.5), tint=(0.35, 0.4, 0.5)),
        mesh("Door_Lintel", "box", "paint", (0, 10.5, -16), (18, 3, 0.5), tint=(0.3, 0.34, 0.42)),
        mesh("Door_Stripe", "box", "yellow", (0, 9.1, -16.3), (18, 0.3, 0.05), shadows=False),
        mesh("Left_Wall", "box", "paint", (-18, 6, 0), (0.5, 12, 32), tint=(0.4, 0.45, 0.55)),
        mesh("Right_Wall", "box", "paint", (18, 6, 0), (0.5, 12, 32), tint=(0.4, 0.45, 0.55)),
        mesh("Roof_Beam_1", "box", "steel_dark", (0, 11.5, 6), (36, 0.5, 0.5)),
        mesh("Roof_Beam_2", "box", "steel_dark", (0, 11.5, -6), (36, 0.5, 0.5)),
        mesh("Sign", "box", "orange", (0, 9, 15.7), (14, 2.2, 0.1), shadows=False),
        mesh("Sign_Band", "box", "white", (0, 9, 15.6), (12, 0.3, 0.05), shadows=False),
        mesh("Turntable", "cylinder", "steel_dark", (0, 0.15, 0), (14, 0.3, 14)),
        mesh("Turntable_Ring", "cylinder", "light_amber", (0, 0.16, 0), (14.4, 0.26, 14.4), shadows=False),
        mesh("Turntable_Top", "cylinder", "metal", (0, 0.31, 0), (13.6, 0.04, 13.6))]
    for i, x in enumerate((-12, -4, 4, 12)):
        parts.append(mesh(f"Lamp_{i}", "box", "headlight", (x, 11.2, 0), (2.5, 0.2, 1.0), shadows=False))
    props_ = [obj("Barrel_1", prefab="Barrel", pos=(-14, 0, 12)), obj("Barrel_2", prefab="Barrel", pos=(-13, 0, 13)),
              obj("Crate_1", prefab="Crate", pos=(14, 0, 12)), obj("Crate_2", prefab="Crate", pos=(13.6, 1, 12.2)),
              obj("Cone_1", prefab="Cone", pos=(-8, 0, -9)), obj("Cone_2", prefab="Cone", pos=(8, 0, -9))]
    for i in range(4):
        props_.append(mesh(f"Tyre_{i}", "cylinder", "rubber", (15, 0.16 + i * 0.32, -10), (1.0, 0.3, 1.0)))
    return obj("env", active=False, children=parts + props_)


def stats_stand(desc, best):
    """A stand beside the truck with three bars: power, weight and price."""
    bars = []
    for i, (what, value, top, col) in enumerate([
            ("Power", desc["power"], best["power"], "green"), ("Weight", desc["mass"], best["mass"], "blue"),
            ("Price", max(desc["price"], 1), best["price"], "yellow")]):
        h = 0.3 + 2.7 * value / top
        bars.append(mesh(f"Bar_{what}", "box", col, (i * 0.7 - 0.7, 0.3 + h / 2, 0), (0.5, h, 0.5)))
    return obj("Stats", pos=(4.6, -trucks.RIDE + 0.32, 1.5), rot=(0, -20, 0), children=[
        mesh("Plinth", "box", "steel_dark", (0, 0.15, 0), (2.4, 0.3, 1.0))] + bars)


def garage(truck_specs):
    best = {k: max(t[k] for t in truck_specs) for k in ("power", "mass", "price")}
    point = (0, 0.33 + trucks.RIDE, 0)
    shown = []
    for i, desc in enumerate(truck_specs):
        t = trucks.show_truck(desc, active=(i == 0))
        t["transform"] = {"position": list(point), "rotation": [0, 215, 0]}
        t["components"] = {"Vehicle_Property": {"Price": desc["price"], "properties": f"/Garage/Trucks/{desc['name']}/Stats"}}
        t["children"].append(stats_stand(desc, best))
        shown.append(t)
    return obj("Garage", children=[obj("Point_Truck", pos=point), obj("Trucks", children=shown)])


# ----------------------------------------------------------------- canvas

def title_bar(text, back_calls, extra=None):
    # Below the top banner strip (the top 56 units).
    children = [image("Bar", rect((0, 0), (0, 86), (0, 56), anchor_max=(1, 0), pivot=(0.5, 0)),
                      (0.05, 0.07, 0.12, 0.85), raycast=False),
                label("Title", text, rect((0.5, 0), (700, 80), (0, 59), pivot=(0.5, 0)), size=50, bold=True)]
    if back_calls is not None:
        children.append(button("Back", "BACK", rect((0, 0), (150, 64), (16, 67)), back_calls, DARK, size=28))
    return children + (extra or [])


def main_panel():
    col = [("Play", "PLAY", mm("play"), GREEN, 96), ("Garage", "GARAGE", mm("Garage"), BLUE, 74),
           ("Exit", "EXIT", mm("Exit"), DARK, 74)]
    children = [
        image("Title_Card", rect((0, 0), (520, 170), (40, 76)), (0.05, 0.07, 0.12, 0.75), sprite="panel",
              raycast=False, children=[
                  label("Title", "HAULAGE", rect((0.5, 0.05), (500, 100)), size=80, bold=True, col=(1, 0.8, 0.25, 1)),
                  label("Subtitle", "CARGO  &  PARKING", rect((0.5, 0.92), (500, 40)), size=28,
                        col=(0.8, 0.88, 1, 1))])]
    y = -340  # the column ends above the row of links, which it meets in narrow windows
    for name, text, calls, c, h in col:
        children.append(button(name, text, rect((1, 1), (320, h), (-48, y), pivot=(1, 1)), calls, c, size=42))
        y += h + 22
    links = [("Rate", "RATE US", [call(MENU, "MM_Manager.RateUs")]),
             ("Privacy", "PRIVACY", [call(MENU, "MM_Manager.PP")]),
             ("MoreGames", "MORE GAMES", [call(MENU, "MM_Manager.More_Games")]),
             ("Settings", "SETTINGS", [call("/Canvas/MainMenu_Panel/Settings", "SettingsLink.Open")])]
    for i, (name, text, calls) in enumerate(links):
        # The settings button carries the link that opens the player's settings.
        link = {"SettingsLink": {}} if name == "Settings" else None
        children.append(button(name, text, rect((0, 1), (200, 56), (40 + i * 216, -28), pivot=(0, 1)), calls, DARK,
                               size=24, extra=link))
    return group("MainMenu_Panel", fill(), children=children)


def exit_panel():
    return group("Exit_Panel", fill(), active=False, comps={"Banner_Ads": {}}, children=[dim(alpha=0.65), card(
        "Card", (600, 320), [
            label("Question", "Leave the game?", rect((0.5, 0.28), (560, 70)), size=48, bold=True),
            label("Note", "Your trucks and coins are saved.", rect((0.5, 0.5), (560, 40)), size=26,
                  col=(0.75, 0.85, 1, 1)),
            button("Yes", "YES", rect((0.5, 0.8), (200, 72), (-115, 0)), mm("yes"), RED, size=32),
            button("No", "NO", rect((0.5, 0.8), (200, 72), (115, 0)), mm("No"), GREEN, size=32)])])


def garage_panel(truck_specs):
    return group("Truck_Selection_Panel", fill(), active=False, children=[
        group("ShowroomArea", rect((0, 0.14), (0, 0), anchor_max=(1, 0.8), pivot=(0.5, 0.5)),
              comps={"ShowroomDragArea": {}}),
        *title_bar("GARAGE", mm("Back_To_MainMenu")),
        image("Coin_Box", rect((1, 0), (230, 64), (-16, 67), pivot=(1, 0)), DARK, sprite="panel", raycast=False,
              children=[image("Icon", rect((0, 0.5), (44, 44), (12, 0), pivot=(0, 0.5)), (1, 1, 1, 1), sprite="coin",
                              raycast=False),
                        label("Coins", "0", rect((1, 0.5), (160, 56), (-14, 0), pivot=(1, 0.5)), size=36, bold=True,
                              align="right", col=(1, 0.85, 0.3, 1))]),
        button("Previous", "\u25c0", rect((0, 0.5), (110, 130), (24, 60), pivot=(0, 0.5)),
               [call(MENU, "MM_Manager.VehicleInventroy_explore", -1)], DARK, size=64),
        button("Next", "\u25b6", rect((1, 0.5), (110, 130), (-24, 60), pivot=(1, 0.5)),
               [call(MENU, "MM_Manager.VehicleInventroy_explore", 1)], DARK, size=64),
        image("Price_Box", rect((0.5, 1), (300, 70), (-170, -30), pivot=(0.5, 1)), DARK, sprite="panel",
              raycast=False, children=[
                  label("Caption", "PRICE", rect((0, 0.5), (110, 50), (14, 0), pivot=(0, 0.5)), size=24,
                        col=(0.75, 0.85, 1, 1), align="left"),
                  label("Price", "0$", rect((1, 0.5), (170, 60), (-14, 0), pivot=(1, 0.5)), size=38, bold=True,
                        align="right")]),
        button("Buy_btn", "BUY", rect((0.5, 1), (260, 84), (170, -24), pivot=(0.5, 1)),
               [call(MENU, "MM_Manager.BuyFun")], ORANGE, size=40),
        button("Select_btn", "SELECT", rect((0.5, 1), (260, 84), (170, -24), pivot=(0.5, 1)),
               [call(MENU, "MM_Manager.SelectFun")], GREEN, size=40, active=False),
        image("Owned_Badge", rect((0.5, 1), (150, 36), (-170, -108), pivot=(0.5, 1)), (0.2, 0.62, 0.32, 1),
              sprite="panel", raycast=False, active=False, children=[
                  label("Label", "\u2713 OWNED", fill(), size=22, bold=True)]),
        spec_card(truck_specs),
        label("Hint", "Drag to look around the truck", rect((0.5, 0), (600, 34), (0, 150), pivot=(0.5, 0)), size=22,
              col=(1, 1, 1, 0.7))])


def spec_card(truck_specs):
    """The shown truck's name and its power, weight and price as labelled bars (Garage_Card)."""
    panel = "/Canvas/Truck_Selection_Panel/Spec_Card"

    def row(name, caption, y):
        return [label(f"{name}_Caption", caption, rect((0, 0), (90, 28), (14, y), pivot=(0, 0)), size=18,
                      col=(0.75, 0.85, 1, 1), align="left"),
                image(f"{name}_Track", rect((0, 0), (160, 16), (106, y + 6), pivot=(0, 0)), (1, 1, 1, 0.15),
                      raycast=False, children=[image(f"{name}_Bar", fill(), (1, 0.8, 0.25, 1), raycast=False)])]
    card = {"Garage": "/Menu", "Truck_Name": f"{panel}/Name", "Owned_Badge": "/Canvas/Truck_Selection_Panel/Owned_Badge",
            "Power_Bar": f"{panel}/Power_Track/Power_Bar", "Weight_Bar": f"{panel}/Weight_Track/Weight_Bar",
            "Price_Bar": f"{panel}/Price_Track/Price_Bar", "Names": [t["title"] for t in truck_specs],
            "Power": [t["power"] for t in truck_specs], "Weight": [float(t["mass"]) for t in truck_specs]}
    return image("Spec_Card", rect((0, 0), (280, 150), (24, 150), pivot=(0, 0)), DARK, sprite="panel", raycast=False,
                 comps={"Garage_Card": card}, children=[
                     label("Name", "", rect((0, 0), (252, 44), (14, 6), pivot=(0, 0)), size=32, bold=True,
                           align="left", col=(1, 0.85, 0.3, 1)),
                     *row("Power", "POWER", 54), *row("Weight", "WEIGHT", 84), *row("Price", "PRICE", 114)])


def not_enough_cash():
    return group("NotEnoughCash_Panel", fill(), active=False, children=[
        image("Banner", rect((0.5, 0.5), (620, 110)), (0.8, 0.16, 0.12, 0.94), sprite="panel", raycast=False,
              children=[label("Text", "NOT ENOUGH COINS", rect((0.5, 0.1), (600, 56)), size=44, bold=True),
                        label("Hint", "Complete levels to earn more", rect((0.5, 0.9), (600, 30)), size=22)])])


def mode_panel():
    def mode_card(name, text, blurb, col, x, calls=None):
        return image(name, rect((0.5, 0.5), (380, 300), (x, 20)), col, sprite="panel",
                     comps={"Button": {"onClick": mm(name) + (calls or [])}}, children=[
                         label("Title", text, rect((0.5, 0.3), (360, 80)), size=58, bold=True),
                         label("Blurb", blurb, rect((0.5, 0.68), (370, 60)), size=22)])
    return group("Mode_Selection_Panel", fill(), active=False, children=[
        dim(alpha=0.6), *title_bar("CHOOSE A MODE", mm("Back_To_Truck_Select")),
        mode_card("Cargo", "CARGO", "Load up, beat the clock, deliver", (0.85, 0.5, 0.12, 1), -400),
        mode_card("Parking", "PARKING", "Thread the lanes into the bay", (0.16, 0.45, 0.85, 1), 0),
        # The menu's own handler only clicks for "Taxi"; the shift starts
        # through the taxi mode's script.
        mode_card("Taxi", "TAXI", "Pick up fares round town", (0.86, 0.62, 0.06, 1), 400,
                  [call(TAXI_MODE, "Taxi_Mode.Choose")])])


def title_lines(title):
    """A level's title for its tile, without the "Parking N: " that the tile's
    number already says, in one line or two that fit the tile."""
    title = title.split(": ", 1)[-1]
    if len(title) <= 14:
        return [title]
    words = title.split()
    best = None
    for cut in range(1, len(words)):
        a, b = " ".join(words[:cut]), " ".join(words[cut:])
        if best is None or max(len(a), len(b)) < max(len(best[0]), len(best[1])):
            best = (a, b)
    return list(best) if best else [title]


def level_buttons(indices, unlock_class, parking, titles):
    out = []
    for k, index in enumerate(indices):
        name = level_button_name(index)
        row, colm = divmod(k, 5)
        x = (colm - 2) * 190
        y = -70 + row * 190
        number = index + 1 if not parking else index - 9
        path = f"/Canvas/{'Level_Selection_Panel_1' if parking else 'Level_Selection_Panel'}/{name}"
        lines = title_lines(titles[index])
        title = [label(f"Title_{i}", line, rect((0.5, 0.8 if len(lines) == 1 else 0.7 + 0.15 * i), (150, 24)),
                       size=15, col=(0.85, 0.9, 1, 1)) for i, line in enumerate(lines)]
        out.append(image(name, rect((0.5, 0.5), (160, 160), (x, y)), (0.15, 0.2, 0.3, 1), sprite="panel", comps={
            "Button": {"onClick": [call("/Menu", "MM_Manager.level_Select", index),
                                   call(path, "Image_Color_Change_Lvl_Selection.OnClick")]},
            unlock_class: {"Locked": "lock"},
            "Image_Color_Change_Lvl_Selection": {"Myimage": path, "Mycolor": [0.95, 0.6, 0.15, 0]},
            # The highlight marks the next level to play, which is open but
            # not yet done: it hides that tile's tick.
            "Animator": {"enabled": False, "clips": [{"name": "highlight", "loop": True, "keys": [
                {"time": 0, "path": "Glow", "active": True}, {"time": 0, "path": "Open/Done", "active": False},
                {"time": 0, "path": "Glow", "scale": [1, 1, 1]},
                {"time": 0.6, "path": "Glow", "scale": [1.08, 1.08, 1]},
                {"time": 1.2, "path": "Glow", "scale": [1, 1, 1]}]}]}}, children=[
            group("Locked", fill(), children=[
                image("Shade", fill(6), (0, 0, 0, 0.45), raycast=False),
                image("Lock", rect((0.5, 0.18), (40, 40)), (1, 1, 1, 0.9), sprite="lock", raycast=False),
                label("Number", str(number), rect((0.5, 0.5), (150, 32)), size=26, bold=True,
                      col=(1, 1, 1, 0.8))]),
            group("Open", fill(), active=False, children=[
                label("Number", str(number), rect((0.5, 0.27), (150, 70)), size=56, bold=True),
                label("Done", "\u2713", rect((1, 0), (40, 40), (-6, 6), pivot=(1, 0)), size=30, bold=True,
                      col=(0.45, 0.95, 0.5, 1)),
                # A completed level's best medal and time (Level_Tile_Records).
                label("Medal", "", rect((0, 0), (110, 26), (8, 8), pivot=(0, 0)), size=15, bold=True,
                      align="left"),
                label("Best", "", rect((0.5, 0.575), (150, 20)), size=15, col=(0.85, 0.9, 1, 1))]),
            *title,
            image("Glow", fill(-6), (1, 0.8, 0.2, 0.35), sprite="panel", active=False, raycast=False)]))
    return out


def tile_records(indices, parking):
    """The panel's script that shows each completed level's medal and best time on its tile."""
    panel = "Level_Selection_Panel_1" if parking else "Level_Selection_Panel"
    paths = [f"/Canvas/{panel}/{level_button_name(i)}/Open" for i in indices]
    return {"Level_Tile_Records": {"Levels": list(indices), "Medal_Text": [f"{p}/Medal" for p in paths],
                                   "Best_Text": [f"{p}/Best" for p in paths]}}


def tiles_backing():
    """A dark plate behind the level tiles, so the showroom does not show through them."""
    return image("Tiles_Backing", rect((0.5, 0.5), (980, 400), (0, 25)), (0.04, 0.06, 0.1, 0.9), sprite="panel",
                 raycast=False)


def level_panels(level_specs):
    titles = {s["index"]: s["title"] for s in level_specs}
    cargo = group("Level_Selection_Panel", fill(), active=False, comps=tile_records(range(10), False), children=[
        dim(alpha=0.35), *title_bar("CARGO LEVELS", mm("Back_To_Mode"), [
            button("To_Garage", "GARAGE", rect((1, 0), (190, 64), (-16, 67), pivot=(1, 0)), mm("Back_To_Truck_Select"),
                   DARK, size=28)]), tiles_backing()] + level_buttons(range(10), "Level_Unlock", False, titles))
    parking = group("Level_Selection_Panel_1", fill(), active=False, comps=tile_records(range(10, 20), True),
                    children=[
        dim(alpha=0.35), *title_bar("PARKING LEVELS", mm("Back_To_Mode")), tiles_backing()] +
        level_buttons(range(10, 20), "Level_Unlock_1__", True, titles))
    return [cargo, parking]


def loading_panel(level_specs):
    """Shown for the 3 s before the level loads; its bar fills over them,
    and it names the level's gold target."""
    segments = 12
    keys = [{"time": round(3.0 * (i + 1) / segments - 0.05, 3), "path": f"Bar/Seg_{i}", "active": True}
            for i in range(segments)]
    segs = [image(f"Seg_{i}", rect((0, 0.5), (560 / segments - 6, 24), (8 + i * 560 / segments, 0), pivot=(0, 0.5)),
                  (0.35, 0.85, 0.4, 1), active=False, raycast=False) for i in range(segments)]
    return group("Loading_Panel", fill(), active=False, comps={"Animator": {"clips": [
        {"name": "progress", "keys": keys}]},
        "Medal_Targets": medals.targets(level_specs, "/Canvas/Loading_Panel/Target")}, children=[
        image("Background", fill(), (0.05, 0.07, 0.11, 1)),
        # Title, target, tip and bar keep to the upper part: the rectangle ad
        # at the bottom left never covers them, and a full-screen ad ends above them.
        label("Title", "HAULAGE", rect((0.5, 0.5), (800, 110), (0, -200)), size=90, bold=True, col=(1, 0.8, 0.25, 1)),
        label("Loading", "LOADING...", rect((0.5, 0.5), (600, 50), (0, -110)), size=36),
        label("Target", "", rect((0.5, 0.5), (800, 44), (0, -60)), size=32, bold=True, col=(1, 0.85, 0.3, 1)),
        label("Tip", "Tip: follow the blue line and drive through the glowing gates.",
              rect((0.5, 0.5), (1000, 40), (0, -10)), size=26, col=(0.75, 0.85, 1, 1)),
        image("Bar", rect((0.5, 0.5), (580, 40), (0, 45)), (1, 1, 1, 0.15), sprite="panel", raycast=False,
              children=segs)])


def canvas(level_specs, truck_specs):
    return obj("Canvas", comps={"Canvas": {"referenceWidth": 1280, "referenceHeight": 720, "match": 0.5,
                                                # the three mode cards and the level tiles
                                                "minWidth": 1200}}, children=[
        main_panel(), exit_panel(), garage_panel(truck_specs), not_enough_cash(), mode_panel(), *level_panels(level_specs),
        loading_panel(level_specs)])
