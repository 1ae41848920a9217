"""Helpers for the 2D interface: rectangles anchored in their parent,
panels, labels, images and buttons. Canvas units are those of a 1280 x 720
reference, matched half to width and half to height, so the layout holds
from phone screens to desktop windows."""

from .scene import obj, call


def rect(anchor=(0.5, 0.5), size=(100, 100), offset=(0, 0), pivot=None, anchor_max=None):
    r = {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "size": list(size),
         "offset": list(offset)}
    r["pivot"] = list(pivot if pivot is not None else anchor)
    return r


def fill(margin=0):
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "offset": [0, 0],
            "size": [-2 * margin, -2 * margin]}


def color(c, a=None):
    c = list(c)
    if a is not None:
        c = c[:3] + [a]
    return [round(x, 3) for x in c]


def image(name, r, col=(1, 1, 1, 1), sprite=None, children=None, active=None, comps=None, raycast=None, fill_=None):
    im = {"color": color(col)}
    if sprite:
        im["sprite"] = sprite
    if raycast is not None:
        im["raycastTarget"] = raycast
    if fill_ is not None:
        im["fill"] = fill_
    c = {"RectTransform": r, "Image": im}
    if comps:
        c.update(comps)
    return obj(name, active=active, comps=c, children=children)


def group(name, r, children=None, active=None, comps=None):
    c = {"RectTransform": r}
    if comps:
        c.update(comps)
    return obj(name, active=active, comps=c, children=children)


def label(name, text, r, size=28, col=(1, 1, 1, 1), align="center", bold=False, active=None):
    return obj(name, active=active, comps={
        "RectTransform": r,
        "Text": {"text": text, "fontSize": size, "color": color(col), "align": align, "bold": bold}})


def button(name, text, r, calls, col=(0.16, 0.5, 0.9, 1), text_col=(1, 1, 1, 1), size=30, sprite="panel",
           icon=None, icon_size=None, active=None, extra=None):
    children = []
    if icon:
        isz = icon_size or (r["size"][1] * 0.62, r["size"][1] * 0.62)
        children.append(image("Icon", rect((0.5, 0.5), isz), (1, 1, 1, 1), sprite=icon, raycast=False))
    if text:
        children.append(label("Label", text, fill(), size=size, col=text_col, bold=True))
    comps = {"Button": {"onClick": calls}}
    if extra:
        comps.update(extra)
    return image(name, r, col, sprite=sprite, children=children, active=active, comps=comps)


def dim(name="Dim", alpha=0.6):
    return image(name, fill(), (0, 0, 0, alpha))


def card(name, size, children, col=(0.1, 0.13, 0.2, 0.94), offset=(0, 0)):
    return image(name, rect((0.5, 0.5), size, offset), col, sprite="panel", children=children)


__all__ = ["rect", "fill", "image", "group", "label", "button", "dim", "card", "call", "color"]
