"""Collision limits files ("collision_init_<mission>.txt" in a level's folder): the pool sizes
the collision manager takes at level load, one unnamed block of three integers laid out as
the program itself rewrites the file, so that a level shipped with its file is not rewritten.
"""


def needs(spheres, objects, hierarchies):
    """The limits the program writes for a level that uses that many shapes of each pool:
    what it uses plus a margin."""
    return spheres + (spheres >> 4) + 1000, objects + (objects >> 4) + 500, hierarchies + 700


def hierarchy_nodes(leaves, max_children):
    """Nodes of a collision hierarchy over that many leaves: the leaves, then each level of
    inner nodes of at most max_children children up to the one root."""
    nodes = level = leaves
    while True:
        level = (level + max_children - 1) // max_children
        nodes += level
        if level <= 1:
            return nodes


def limits_file(spheres, objects, hierarchies):
    lines = ["{", "\tmax_collision_spheres\t%d" % spheres, "\tmax_collision_objects\t%d" % objects,
             "\tmax_collision_hierarchies\t%d" % hierarchies, "}", ""]
    return "\r\n".join(lines)
