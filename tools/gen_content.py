#!/usr/bin/env python3
"""Writes Velmora's data content: the monster catalogue, the level script, the arena top-100
table and the arena display names (plus the C++ include that compiles the names in).

Deterministic: the same seed gives byte-identical files. Run from the repository root:
    python3 tools/gen_content.py
"""
import json
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")
SEED = 5417

GRASS, FIRE, WATER = 0, 1, 2
LEVEL_ROWS = 480          # rows 0 (header) to 479
LAST_SCRIPTED_TYPE_ROW = 466
ARENA_NAME_COUNT = 687

# --- names ---------------------------------------------------------------------------------

MONSTER_SYLLABLES = {
    GRASS: ["mos", "fen", "bri", "tal", "lum", "pip", "sor", "wil", "ket", "ula", "nim", "dro",
            "vey", "olo", "saf", "rin", "bom", "tuk", "elm", "qui"],
    FIRE: ["pyr", "cin", "ash", "vol", "kra", "emb", "sko", "tor", "zal", "gri", "rux", "fla",
           "hes", "mag", "dur", "brax", "ign", "cal", "vor", "sear"],
    WATER: ["mar", "nel", "pul", "qua", "ris", "lio", "tid", "sel", "oru", "wem", "gla", "bly",
            "nau", "cor", "fiu", "lag", "mei", "hal", "ebb", "sur"],
}
BASE_ENDINGS = ["o", "ip", "et", "a", "un", "el", "i", "ix", "ob", "ee"]
EVOLVED_ENDINGS = ["orn", "ander", "azar", "ulon", "ethra", "agon", "ivex", "orath", "umbra", "ectis"]
FINAL_ENDINGS = ["ariax", "oghast", "emyrr", "azhul", "oventh", "ithrax", "ulgrim", "oskaar", "ezhra", "andrel"]

GIVEN_SYLLABLES = ["ka", "li", "mo", "ren", "sa", "tor", "vi", "el", "an", "ma", "ro", "ni",
                   "da", "fe", "gal", "ha", "jo", "lu", "mi", "na", "os", "pe", "ri", "su",
                   "ta", "ul", "ve", "ya", "zo", "bre", "cor", "dil", "eva", "fin", "gre", "ila"]
ACCENTED = {"a": "á", "e": "é", "i": "í", "o": "ö", "u": "ü", "n": "ñ", "c": "ç"}
HANDLE_WORDS = ["Frost", "Ember", "Pixel", "Comet", "Moss", "Tidal", "Rune", "Spark", "Gale",
                "Nova", "Quill", "Shadow", "Pebble", "Thorn", "Blaze", "Drift", "Echo", "Fable",
                "Glint", "Harbor", "Iris", "Jolt", "Kestrel", "Lumen", "Marble", "Nimbus",
                "Orbit", "Plume", "Ripple", "Sable", "Tango", "Umber", "Vapor", "Willow",
                "Zephyr", "Cobalt", "Dune", "Flint", "Hollow", "Maple"]


def make_given(rng):
    n = rng.choice([2, 2, 3])
    s = "".join(rng.choice(GIVEN_SYLLABLES) for _ in range(n))
    return s[:1].upper() + s[1:]


def arena_names(rng):
    names, seen = [], set()
    while len(names) < ARENA_NAME_COUNT:
        kind = rng.random()
        if kind < 0.35:      # handle: a word and digits
            name = rng.choice(HANDLE_WORDS) + str(rng.randint(1, 9999))
        elif kind < 0.55:    # two words
            name = make_given(rng) + " " + make_given(rng)
        elif kind < 0.70:    # with an accented letter
            g = make_given(rng)
            idx = [i for i, ch in enumerate(g) if ch in ACCENTED and i > 0]
            if not idx:
                continue
            i = rng.choice(idx)
            name = g[:i] + ACCENTED[g[i]] + g[i + 1:]
        elif kind < 0.78:    # with an apostrophe
            g = make_given(rng)
            name = rng.choice(["D'", "O'", "N'", "L'"]) + g
        else:
            name = make_given(rng)
        if 3 <= len(name) <= 16 and name not in seen and "," not in name:
            seen.add(name)
            names.append(name)
    return names


# --- catalogue -----------------------------------------------------------------------------

PALETTES = {
    GRASS: ["#3FA34D", "#7BC950", "#2E7D32", "#A5D66B", "#5C8A3A", "#C8E68C"],
    FIRE: ["#E2452B", "#F28C28", "#C62828", "#FFB347", "#B83B1E", "#FFD166"],
    WATER: ["#2A7DE1", "#3FB8E8", "#1E4FA8", "#7FD3F7", "#2C6E91", "#A7E8F0"],
}
BODIES = ["round", "tall", "long", "winged", "spiky"]
# Layers a monster's ground probe counts as ground (maps put their walkable ground there).
GROUND_LAYERS = [0]

# Body plans and parts of a line (a base form and its evolutions share them). Drawn from their
# own generator so the stats and every other table stay as they were.
PLANS = ["biped", "quadruped", "blob", "bird", "serpent", "fish"]
EARS = ["none", "pointed", "round", "long"]
PATTERNS = ["plain", "belly", "stripes", "spots"]
EXTRAS = ["none", "wings", "fins", "spikes"]


def line_parts():
    """One distinct (plan, ears, extra, pattern) per base form, biased by world: birds and wings
    lean to grass and fire, fish and fins to water."""
    r = random.Random(SEED * 7 + 3)
    combos = [(p, e, x, t) for p in PLANS for e in EARS for x in EXTRAS for t in PATTERNS]
    r.shuffle(combos)
    parts = {}
    for base in range(1, 101):
        world = (base - 1) % 3
        plan = PLANS[(base * 5 + base // 6) % len(PLANS)]
        if plan == "fish" and world != WATER and base % 2:
            plan = "serpent"
        pick = None
        for c in combos:
            if c[0] != plan:
                continue
            if c[2] == "fins" and world != WATER and plan != "fish":
                continue
            pick = c
            break
        combos.remove(pick)
        _, ears, extra, pattern = pick
        if plan == "bird":
            extra = "wings" if extra in ("none", "fins") else extra
        parts[base] = {"plan": plan, "ears": ears, "extra": extra, "pattern": pattern,
                       "head": round(r.uniform(0.8, 1.2), 2), "legs": round(r.uniform(0.7, 1.3), 2)}
    return parts


LINE_PARTS = line_parts()


def catalogue(rng):
    # Worlds of the base forms: each world gets a third, and some species get a second world.
    worlds = {}
    for i in range(1, 101):
        primary = (i - 1) % 3
        w = [primary]
        if i % 7 == 0:
            w.append((primary + 1 + (i // 7) % 2) % 3)
        worlds[i] = sorted(w)
    used_names = set()

    def unique(name):
        base, k = name, 2
        while name in used_names:
            name = base + "a" * (k - 1)
            k += 1
        used_names.add(name)
        return name

    # Each base form gets a distinct two-syllable root from its first world's syllables.
    combos = {w: [a + b for a in syl for b in syl if a != b and a[-1] != b[0]]
              for w, syl in MONSTER_SYLLABLES.items()}
    for w in combos:
        rng.shuffle(combos[w])
    roots = {}
    for i in range(1, 101):
        root = combos[worlds[i][0]].pop()
        roots[i] = root[:1].upper() + root[1:]

    species = []

    def entry(sid, evolve, name, stage, base):
        r = random.Random(SEED * 1000 + base)
        strength = 1.0 + (base - 1) / 99.0            # later base species are stronger
        ranged = r.random() < 0.35
        grow = [1.0, 1.7, 2.6][stage]
        health = round((9.0 + 9.0 * strength * r.uniform(0.85, 1.15)) * grow, 1)
        dmg = round((2.0 + 2.0 * strength * r.uniform(0.85, 1.15)) * [1.0, 1.5, 2.2][stage], 2)
        speed = round(r.uniform(2.2, 3.2) * [1.0, 1.06, 1.12][stage], 2)
        scale = round(r.uniform(0.8, 1.05) * [1.0, 1.25, 1.5][stage], 2)
        zone = round(r.uniform(5.0, 6.5), 2) if ranged else round(r.uniform(1.5, 2.4) + 0.3 * stage, 2)
        scan = round(r.uniform(28.0, 36.0) + 2.0 * stage, 1)
        w = worlds[base]
        pal = PALETTES[w[0]]
        look = {
            "body": BODIES[base % len(BODIES)],
            "primary": pal[base % len(pal)],
            "secondary": PALETTES[w[-1]][(base * 5 + stage) % len(pal)],
            "eyes": 1 + (base % 3),
            "horns": (base + stage) % 4 if stage else base % 2,
            "tail": (base % 2 == 0) or stage == 2,
        }
        look.update(LINE_PARTS[base])
        species.append({
            "ID": sid, "IDMonsterEvolve": evolve, "monsterName": name, "world": w,
            "moveSpeed": speed, "scaleIndex": scale, "scanPlayerZone": scan, "attackZone": zone,
            "dmg": dmg, "maxHealth": health, "ranged": ranged, "look": look,
        })

    for i in range(1, 101):
        entry(i, i + 100, unique(roots[i] + BASE_ENDINGS[i % len(BASE_ENDINGS)]), 0, i)
    for i in range(1, 101):
        entry(i + 100, i + 200 if i <= 10 else -1,
              unique(roots[i] + EVOLVED_ENDINGS[(i * 3) % len(EVOLVED_ENDINGS)]), 1, i)
    for i in range(1, 11):
        entry(i + 200, -1, unique(roots[i] + FINAL_ENDINGS[i - 1]), 2, i)
    return species


# --- level script --------------------------------------------------------------------------

def level_type(n):
    """0 normal, 1 boss, 2 super boss. Bosses every third level; a super boss follows the
    fifth boss and then every fourth one, which shifts the next cycle by one level."""
    if n < 1:
        return 0
    if n <= 15:
        return 1 if n % 3 == 0 else 0
    # From level 16 on the cycle is 13 levels long: super boss, then bosses at +3, +6, +9, +12.
    k = (n - 16) % 13
    if k == 0:
        return 2
    return 1 if k % 3 == 0 else 0


def level_rows(species, rng):
    by_id = {s["ID"]: s for s in species}
    rows = ["level,kind1,kind2,kind3,kind4,kind5,kind6,kind7,kind8,kind9,kind10,kind11,kind12,evolved,type"]
    for n in range(1, LEVEL_ROWS):
        unlocked = min(100, 3 + (n * 97) // 430)
        kinds_wanted = 1 if n == 1 else 2 if n == 2 else min(12, 3 + n // 45)
        window = list(range(max(1, unlocked - 24), unlocked + 1))
        picks = []
        if n >= 3:  # one of every world, so the special worlds always find their kind
            for w in (GRASS, FIRE, WATER):
                cand = [i for i in window if w in by_id[i]["world"]] or \
                       [i for i in range(1, unlocked + 1) if w in by_id[i]["world"]]
                picks.append(rng.choice(cand[-8:]))
        while len(picks) < kinds_wanted:
            picks.append(rng.choice(window))
        # Later levels bring stronger kinds: some picks appear in their evolved form.
        evolved_share = 0.0 if n < 120 else min(0.45, (n - 120) / 700.0)
        picks = [p + 100 if rng.random() < evolved_share else p for p in picks]
        if n >= 300 and rng.random() < 0.25:  # a rare final form late in the game
            picks[-1] = 200 + rng.randint(1, 10)
        t = level_type(n)
        evolved = 0 if n < 25 else min(3, 1 + (n - 25) // 120)
        cells = [str(p) for p in picks] + [""] * (12 - len(picks))
        rows.append(",".join([str(n)] + cells + [str(evolved), str(t)]))
    return rows


# --- arena ---------------------------------------------------------------------------------

def arena_rows(names, rng):
    rows = ["rank,avatar,name,monster1,monster2,monster3,monster4,monster5,point"]
    point = 3480
    picked = rng.sample(names, 100)
    for rank in range(1, 101):
        if rank <= 3:
            pool = list(range(195, 211))
        elif rank <= 30:
            pool = list(range(185, 211))
        else:
            pool = list(range(150, 201))
        team = [rng.choice(pool) for _ in range(5)]
        avatar = rng.randint(1, 210)
        rows.append(",".join(str(x) for x in [rank, avatar, picked[rank - 1]] + team + [point]))
        point -= rng.randint(8, 24)
    return rows


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    rng = random.Random(SEED)
    names = arena_names(rng)
    species = catalogue(rng)
    script = level_rows(species, rng)
    arena = arena_rows(names, rng)

    write(os.path.join(CONTENT, "catalogue.json"),
          json.dumps({"groundLayers": GROUND_LAYERS, "species": species}, ensure_ascii=False, indent=1) + "\n")
    # The tables end without a line feed: a trailing one would add an empty row.
    write(os.path.join(CONTENT, "level_script.csv"), "\n".join(script))
    write(os.path.join(CONTENT, "arena_top100.csv"), "\n".join(arena))
    write(os.path.join(CONTENT, "arena_names.txt"), "\n".join(names) + "\n")
    write(os.path.join(ROOT, "game", "data", "arena_names.inc"),
          "// Written by tools/gen_content.py from the same list as content/arena_names.txt.\n" +
          "".join("    " + cpp_string(n) + ",\n" for n in names))
    print(f"{len(species)} species, {len(script)} script rows, {len(arena) - 1} arena records, "
          f"{len(names)} names", file=sys.stderr)


if __name__ == "__main__":
    main()
