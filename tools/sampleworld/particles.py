"""Particle systems (.ps_): effect-definition block files. A PARTICLESYSTEM block names the
system, its events (SYS_NONE: none), and holds one particle-kind block, one controller
block and one emitter block; a sprite kind's colour, alpha and size tracks are sub-blocks
of "key" blocks with a "time" (0..1 of the lifespan) and a value.
"""

EVENTS = ("OnCollision", "OnParticleDeath", "OnSystemDeath", "OnTime", "OnPeriod", "OnTimeParticle",
          "OnPeriodParticle")


def keys_block(name, value_key, keys, indent):
    pad = " " * indent
    out = [pad + name, pad + "{"]
    for time, value in keys:
        out += [pad + "  key", pad + "  {", pad + "    time %s" % time, pad + "    %s %s" % (value_key, value),
                pad + "  }"]
    return out + [pad + "}"]


def sub_block(kind, lines, indent=2):
    pad = " " * indent
    return [pad + kind, pad + "{"] + [pad + "  " + x if not x.startswith(" ") else x for x in lines] + [pad + "}"]


def particle_system(name, kind, controller, emitter, keys=()):
    """kind, controller, emitter: (block name, lines)."""
    out = ["PARTICLESYSTEM", "{", "  instancename " + name] + ["  " + k for k in keys]
    out += ["  %s SYS_NONE" % e for e in EVENTS]
    for block_name, lines in (kind, controller, emitter):
        out += sub_block(block_name, lines)
    return "\r\n".join(out + ["}", ""])


def smoke(name, material, texture):
    """A slow grey plume: sprites that rise, grow and fade."""
    kind = ("spriteparticles", [
        "count 24",
        "lifespan 60",
        "render_type 0",
        "material " + material,
        "texture " + texture,
        "sort_particles 1",
    ] + ["  " + x for x in keys_block("colourkeys", "colour", [("0", "180, 176, 170"), ("1", "120, 120, 124")], 2)]
      + ["  " + x for x in keys_block("alphakeys", "alpha", [("0", "0"), ("0.2", "160"), ("1", "0")], 2)]
      + ["  " + x for x in keys_block("sizekeys", "size", [("0", "40"), ("1", "220")], 2)])
    controller = ("gravitycontrollernocollision", ["gravity 0, 0, 0.02"])
    emitter = ("pointemitter", ["power 1.5", "variation 0.5", "spread 0.3", "initial_velocity 0, 0, 2"])
    return particle_system(name, kind, controller, emitter)
