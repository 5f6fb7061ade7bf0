#!/usr/bin/env bash
# Reruns the damaged-save and damaged-content-pack attacks against a build and prints what
# each gets now, one line a case:
#   - saves: a played save with its player model taken away or made something else, and a
#     pet whose business names a landmark, put in a device's data folder; the game is started
#     headless. Wanted: it starts ("loaded"), a fresh game when the save cannot be played,
#     with the damaged file kept beside it as "<name>.damaged-<n>".
#   - packs: the sample content with one reference in its definitions made null, empty,
#     swapped for another type's record or left dangling (its record dropped), a pet's
#     strings changed, 20,000-element arrays in the town's layout, a product of null values;
#     the game plays the intro on it. Wanted: it plays the intro to its end, or its load
#     fails behind the load-error alert with the file and the record in the log. Never an
#     abort, a hang, or an intro that stops without an alert.
# Usage: tests/attacks/damaged-saves-and-packs.sh [BUILD_DIR] [saves|packs|all] [JOBS] [PATTERN]
#   (default build/ci, all, 4, every case): PATTERN, a grep -E pattern, picks the packs run
#   by name. Each game run is limited to 180 s (a "hang"). The intro is played by the
#   touches of tools/playscripts/intro-tutorial.run at fixed times: on a machine so busy
#   that the untouched pack ("pristine") does not finish it either, read "INTRO STOPPED"
#   as a timing, not a finding.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$(cd "${1:-build/ci}" && pwd)
which=${2:-all}
jobs=${3:-4}
pattern=${4:-.}
server=$build/tools/gameserver/quillvale-server
game=$build/src/app/quillvale
pack=$build/tools/gameserver/sample-content
for program in "$server" "$game"; do
  [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

start_server() { # CONTENT_FOLDER OUT_FILE : starts a server, prints its URL
  "$server" --port 0 --content "$1" > "$2" 2> "$2.err" &
  pids+=($!)
  for _ in $(seq 200); do
    grep -q listening "$2" 2>/dev/null && break
    sleep 0.1
  done
  grep -o 'http://127.0.0.1:[0-9]*/' "$2"
}

# The game on HOME against URL with SCRIPT; its record in HOME/record.txt, its log in
# HOME/log.txt; prints its exit status (124: still running after 180 s).
play() { # HOME URL SCRIPT
  local status=0
  ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_HOME="$1" QUILLVALE_SERVER_URL="$2" \
    timeout -s KILL 180 "$game" --headless --trace --seed 5 --script "$3" --output "$1" \
    > "$1/record.txt" 2> "$1/log.txt" || status=$?
  [ "$status" = 137 ] && status=124
  echo "$status"
}

# What a run got, from its status, record and log.
verdict() { # HOME STATUS
  local home=$1 status=$2
  if [ "$status" = 124 ]; then echo "HANG (killed after 180 s)"; return; fi
  if grep -q "AddressSanitizer\|runtime error:" "$home/log.txt"; then echo "SANITIZER ERROR"; return; fi
  if [ "$status" -ge 128 ] || grep -q "Assertion failed\|terminate called" "$home/log.txt"; then
    echo "ABORT (status $status: $(grep -m1 -o 'Assertion failed.*\|terminate called.*' "$home/log.txt" | cut -c1-120))"
    return
  fi
  if grep -q '"call":"alert"' "$home/record.txt"; then
    local named
    named=$(grep -m1 -o '[A-Za-z]*Resources.json.gz: .*(record [^)]*)' "$home/log.txt" | cut -c1-140 || true)
    if [ -n "$named" ]; then echo "refused behind the alert: $named"; else echo "ALERT WITHOUT FILE AND RECORD"; fi
    return
  fi
  if [ "$status" != 0 ]; then echo "EXIT STATUS $status"; return; fi
  echo "plays"
}

export -f play verdict
export game

# ---- saves ------------------------------------------------------------------------------
run_saves() {
  local url home played
  url=$(start_server "$pack" "$work/saves-server.out")
  played=$work/played
  mkdir -p "$played"
  printf '4 background\n5 end\n' > "$work/short.run"
  [ "$(play "$played" "$url" "$work/short.run")" = 0 ] || { echo "the played save could not be made" >&2; exit 1; }
  local save=Documents/LocalFiles/Quillvale_SaveGame_00.json
  python3 - "$played/$save" "$work/saves" <<'EOF'
import json, os, sys
played = json.load(open(sys.argv[1]))
out = sys.argv[2]
os.makedirs(out, exist_ok=True)
def with_models(change):
    tree = json.loads(json.dumps(played))
    change(tree)
    return tree
town = played["models"]["town"]
cases = {
    "no-models": with_models(lambda t: t.pop("models")),
    "models-not-a-record": with_models(lambda t: t.__setitem__("models", [1, 2])),
    "no-player": with_models(lambda t: t["models"].pop("player")),
    "player-a-number": with_models(lambda t: t["models"].__setitem__("player", 7)),
    "player-without-class": with_models(lambda t: t["models"]["player"].pop("__class__")),
    "player-of-unknown-class": with_models(lambda t: t["models"]["player"].__setitem__("__class__", "QVNoSuchModel")),
    "player-is-the-town": with_models(lambda t: t["models"].__setitem__("player", town)),
    "player-is-the-stable-class": with_models(
        lambda t: t["models"]["player"].__setitem__("__class__", "QVPetStableModel")),
}
# A pet whose business names a landmark (the first landmark of the town).
def pet_business_is_landmark(t):
    landmark = None
    def walk(node):
        nonlocal landmark
        if isinstance(node, dict):
            if landmark is None and node.get("building_def_type") == "LandmarkDef":
                landmark = node
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)
    walk(t["models"]["town"])
    pets = []
    def pets_of(node):
        if isinstance(node, dict):
            if node.get("__class__") == "QVPetModel":
                pets.append(node)
            for value in node.values():
                pets_of(value)
        elif isinstance(node, list):
            for value in node:
                pets_of(value)
    pets_of(t["models"]["stable"])
    if landmark is None or not pets:
        raise SystemExit("the played save has no landmark or no pet")
    pets[0]["bbid"] = landmark["building_id"]
cases["pet-business-is-a-landmark"] = with_models(pet_business_is_landmark)
for name, tree in cases.items():
    with open(os.path.join(out, name + ".json"), "w") as f:
        json.dump(tree, f)
EOF
  for file in "$work"/saves/*.json; do
    name=$(basename "$file" .json)
    home=$work/save-$name
    mkdir -p "$(dirname "$home/$save")"
    cp "$file" "$home/$save"
    status=$(play "$home" "$url" "$work/short.run")
    got=$(verdict "$home" "$status")
    if [ "$got" = plays ]; then
      local aside=no kept=no
      ls "$home/$(dirname "$save")"/*.damaged-* > /dev/null 2>&1 && aside=yes
      cmp -s "$file" "$home/$save" && kept=yes
      got="starts; damaged file set aside: $aside; the save file is still the damaged one: $kept"
    fi
    printf 'save %-28s %s\n' "$name" "$got"
  done
}

# ---- packs ------------------------------------------------------------------------------
run_packs() {
  python3 - "$pack" "$work/packs" <<'EOF'
import gzip, hashlib, json, os, shutil, sys
pack, out = sys.argv[1], sys.argv[2]
records = json.loads(gzip.open(os.path.join(pack, "GameplayResources.json.gz")).read())
types = {}
for r in records:
    if isinstance(r, dict) and isinstance(r.get("def_identifier"), str):
        types.setdefault(r["def_identifier"], r.get("def_type"))

def references(node, path=()):
    if isinstance(node, dict):
        for key, value in node.items():
            if key in ("def_identifier", "def_type"):
                continue
            yield from references(value, path + (key,))
    elif isinstance(node, list):
        for index, value in enumerate(node):
            yield from references(value, path + (index,))
    elif isinstance(node, str) and node in types:
        yield path, node

def put(tree, path, value):
    for step in path[:-1]:
        tree = tree[step]
    tree[path[-1]] = value

cases = {"pristine": records}
seen = set()
for index, record in enumerate(records):
    if not isinstance(record, dict):
        continue
    for path, target in references(record):
        shape = (record.get("def_type"), tuple(p if isinstance(p, str) else 0 for p in path))
        if shape in seen:
            continue
        seen.add(shape)
        name = "%s:%s.%s" % (record.get("def_type"), record.get("def_identifier"), ".".join(map(str, path)))
        other = next(i for i, t in types.items() if t != types[target] and t is not None)
        for kind, value in (("null", None), ("empty", ""), ("swapped", other)):
            damaged = json.loads(json.dumps(records))
            put(damaged[index], path, value)
            cases["%s %s" % (name, kind)] = damaged
        dropped = [r for r in records if not (isinstance(r, dict) and r.get("def_identifier") == target
                                             and r.get("def_type") == types[target])]
        cases["%s dropped (%s)" % (name, target)] = dropped

def edit(change):
    damaged = json.loads(json.dumps(records))
    change(damaged)
    return damaged

def each(kind, change):
    def apply(damaged):
        for r in damaged:
            if isinstance(r, dict) and r.get("def_type") == kind:
                change(r)
    return apply

def pet_strings(r):
    for dream in r.get("pet_dream_defs", []):
        dream["dream_def_type"] = "HousingDef" if dream["dream_def_type"] == "DreamHouseDef" else dream["dream_def_type"] + "x"
cases["PetDef dream types changed"] = edit(each("PetDef", pet_strings))
cases["PetDef dream ids swapped between types"] = edit(each("PetDef", lambda r: [d.__setitem__("dream_def_type", "DreamVacationDef") for d in r.get("pet_dream_defs", [])]))
cases["PetDef species changed"] = edit(each("PetDef", lambda r: r.__setitem__("species", "dragon")))
cases["PetDef rig type changed"] = edit(each("PetDef", lambda r: r.__setitem__("rig_type", "octopus")))
def huge_arrays(r):
    for key, value in list(r.items()):
        if isinstance(value, list) and value:
            r[key] = value * (20000 // len(value) + 1)
cases["TownDefaultDef 20,000-element arrays"] = edit(each("TownDefaultDef", huge_arrays))
def null_values(r):
    for key in list(r):
        if key not in ("def_type", "def_identifier"):
            r[key] = None
cases["BuildingProductDef null values"] = edit(each("BuildingProductDef", null_values))
cases["BuildingProductDef zero time"] = edit(each("BuildingProductDef", lambda r: [r.__setitem__(k, 0) for k in list(r) if "time" in k or "seconds" in k]))
cases["BuildingUpgradeDef null values"] = edit(each("BuildingUpgradeDef", null_values))
cases["TaskDef null values"] = edit(each("TaskDef", null_values))

os.makedirs(out, exist_ok=True)
manifest = json.load(open(os.path.join(pack, "manifest.json")))
for n, (name, damaged) in enumerate(sorted(cases.items())):
    folder = os.path.join(out, "%04d" % n)
    os.makedirs(folder)
    data = gzip.compress(json.dumps(damaged).encode())
    with open(os.path.join(folder, "GameplayResources.json.gz"), "wb") as f:
        f.write(data)
    m = json.loads(json.dumps(manifest))
    m["GameplayResources.json.gz"]["md5"] = hashlib.md5(data).hexdigest()
    with open(os.path.join(folder, "manifest.json"), "w") as f:
        json.dump(m, f)
    with open(os.path.join(folder, "name"), "w") as f:
        f.write(name)
EOF
  grep -v " png " tools/playscripts/intro-tutorial.run | grep -v '^[0-9.]* *$' > "$work/intro.run"
  export work pack server
  run_pack() { # FOLDER
    local folder=$1 content home url out status
    content=$folder/content
    home=$folder/home
    mkdir -p "$home"
    cp -r "$pack" "$content"
    cp "$folder/GameplayResources.json.gz" "$folder/manifest.json" "$content/"
    "$server" --port 0 --content "$content" > "$folder/server.out" 2> /dev/null &
    local server_pid=$!
    for _ in $(seq 200); do grep -q listening "$folder/server.out" 2>/dev/null && break; sleep 0.1; done
    url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$folder/server.out")
    status=$(play "$home" "$url" "$work/intro.run")
    kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true
    out=$(verdict "$home" "$status")
    if [ "$out" = plays ]; then
      if grep -q "intro_tutorial_m3 completed" "$home/log.txt"; then out="plays the intro to its end"
      else out="INTRO STOPPED WITHOUT AN ALERT ($(grep -o 'intro_tutorial_m3 advances to step [0-9]*' "$home/log.txt" | tail -1))"; fi
    fi
    printf 'pack %-60s %s\n' "$(cat "$folder/name")" "$out"
    rm -rf "$content" "$home"
  }
  export -f run_pack
  for folder in "$work"/packs/*/; do
    grep -qE -- "$pattern" "$folder/name" && echo "$folder"
  done | xargs -P "$jobs" -I{} bash -c 'run_pack "$@"' _ {}
}

case $which in
  saves) run_saves ;;
  packs) run_packs ;;
  all) run_saves; run_packs ;;
  *) echo "usage: $0 [BUILD_DIR] [saves|packs|all] [JOBS]" >&2; exit 2 ;;
esac
