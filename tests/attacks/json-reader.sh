#!/usr/bin/env bash
# Reruns the hostile inputs of the JSON reader and of the file reads against a build and
# prints what each gets now (times are wall-clock seconds on this machine):
#   - an unauthenticated login ("POST /user/login") with 60,000 and 150,000 distinct keys
#     to the local game server: answered at once (UNKNOWN_USER) instead of holding it;
#   (a save of 100,000 extra keys is Model_SaveGameFile.ASaveWithAHundredThousandExtraKeysLoads,
#   the reader's time per key for 10^3 to 10^6 keys is bench/json.cpp's ParseDistinctKeys);
#   - a save that is a link to /dev/zero, and a pipe: refused at once with a clear error.
# Usage: tests/attacks/json-reader.sh [BUILD_DIR]   (default build/ci)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/ci}
server=$build/tools/gameserver/quillvale-server
data=$build/tools/data/qv-data
for program in "$server" "$data"; do
  [ -x "$program" ] || { echo "missing $program (build it first)" >&2; exit 2; }
done
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Objects of COUNT distinct keys after PREFIX (the rest of an object, without its brace).
many_keys() { # COUNT PREFIX
  python3 -c 'import sys
n = int(sys.argv[1]); prefix = sys.argv[2]
sys.stdout.write("{" + prefix + "".join(",\"k%d\":%d" % (i, i) for i in range(n)) + "}")' "$1" "$2"
}

seconds() { # COMMAND... : runs it, prints its wall-clock seconds
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  python3 -c "print('%.2f' % ($end - $start))"
}

"$server" --port 0 --exit-with-parent > "$work/server.out" 2> "$work/server.err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q listening "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/server.out")
echo "== login with many keys, to $url"
for count in 60000 150000; do
  many_keys "$count" '"id":"DEVICE-ATTACK","type":"CGU","app":"QVL"' > "$work/login.json"
  post() {
    curl -s -o "$work/reply.json" -w '%{http_code}' --max-time 300 -H 'X-Lorvex-App: QVL' \
      -H 'X-Lorvex-Version: 29' -H 'X-Lorvex-Build: 29' -H 'X-Lorvex-ReleaseCode: 40' \
      -H 'Content-Type: application/json' --data-binary "@$work/login.json" "${url}user/login" > "$work/status"
  }
  took=$(seconds post)
  printf '%7d keys (%s bytes): HTTP %s %s in %s s\n' "$count" "$(stat -c %s "$work/login.json")" \
    "$(cat "$work/status")" "$(head -c 80 "$work/reply.json")" "$took"
done

echo "== a save that is a link to /dev/zero, and a pipe"
ln -s /dev/zero "$work/zero.json"
mkfifo "$work/pipe.json"
for file in zero.json pipe.json; do
  refuse() { timeout 60 "$data" load DemoStoreItem "$work/$file" > "$work/out" 2>&1 || true; }
  took=$(seconds refuse)
  echo "$file: $(head -c 160 "$work/out" | tr '\n' ' ')(in $took s)"
done
