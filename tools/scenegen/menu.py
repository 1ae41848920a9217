"""The "MainMenu" scene (built once the menu scripts are part of the game)."""



def build(truck_specs, level_specs):
    """None while the build has no menu scripts."""
    del truck_specs, level_specs
    return None
