"""Each level's medal targets from its source ("medals": gold, silver and
bronze, each a time in seconds and the penalties allowed), as the lists of
the Medal_Targets script, one entry per level index."""

MEDALS = ("gold", "silver", "bronze")
PENALTY_LIMIT = 4   # a fourth penalty fails the level


def targets(level_specs, target_text=None):
    comp = {}
    for medal in MEDALS:
        comp[f"{medal.capitalize()}_Time"] = []
        comp[f"{medal.capitalize()}_Penalties"] = []
    for desc in sorted(level_specs, key=lambda s: s["index"]):
        where = f"level index {desc['index']}"
        m = desc.get("medals")
        if not isinstance(m, dict) or set(m) != set(MEDALS):
            raise ValueError(f"{where}: \"medals\" needs gold, silver and bronze")
        last = None
        for medal in MEDALS:
            t = m[medal]
            time, pens = t.get("time"), t.get("penalties")
            if not isinstance(time, int) or not 0 < time <= 330:
                raise ValueError(f"{where}: medals.{medal}.time must be whole seconds within the 5:30 countdown")
            if not isinstance(pens, int) or not 0 <= pens < PENALTY_LIMIT:
                raise ValueError(f"{where}: medals.{medal}.penalties must be 0 to {PENALTY_LIMIT - 1}")
            if last and (time < last[0] or pens < last[1]):
                raise ValueError(f"{where}: medals.{medal} asks more than the medal above it")
            last = (time, pens)
            comp[f"{medal.capitalize()}_Time"].append(time)
            comp[f"{medal.capitalize()}_Penalties"].append(pens)
    if target_text:
        comp["Target_Text"] = target_text
    return comp
