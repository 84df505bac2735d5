#!/usr/bin/env bash
# Measures what concurrent writers do to one settings file: two loops of the command line,
# `brisko --use Work` and `brisko --use Home` (COUNT runs each), while a third process adds
# a key to [Settings] every 3 ms, the way a program that takes no lock would. Prints, for
# each variant, the keys added and lost, the lines and sections that are garbled, and how
# many Brisko runs failed (and with which message).
#   renamed     a plain file: Brisko replaces it by a rename; the third process appends
#   hard-linked the file has a second name: Brisko writes it in place; the third appends
#   in place    hard-linked, and the third process rewrites the whole file in place to add
#               its key, as the Windows private-profile functions do
#   held open   hard-linked, and the third process appends through one descriptor that it
#               keeps open all along (so that the system grants Brisko no lease: what is
#               left without one)
#   client-way  a plain file, and the third process writes as the mail client does under
#               Wine (wineserver's way): opened without waiting (O_NONBLOCK), truncated, then
#               written whole with its key; an open that fails is a lost setting of the
#               client's, counted as a failed client call
#   client-way-linked  the same on a hard-linked file
#   wine        a plain file, and the third process is a Windows program under Wine that
#               calls WritePrivateProfileStringA every 2 ms (the stand-in client, from
#               build/tools/stand_in_client_win); COUNT/5 runs each, Wine being slow to start
#   wine-linked the same on a hard-linked file
# A run that fails with "no profile named" read the file in a moment it was being rewritten:
# a misread run.
# Usage: [VARIANTS="hard-linked ..."] scripts/measure-concurrent-writers.sh [BRISKO [COUNT]]
set -euo pipefail
cd "$(dirname "$0")/.."
brisko="$(realpath "${1:-build/src/brisko}")"
count="${2:-500}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

measure() {
    local variant="$1"
    local dir="$work/$variant"
    mkdir -p "$dir/state"
    printf 'MZ' >"$dir/EUDORA.EXE"
    # [Settings] last, so that an appended line is one of its keys.
    # Identities of different lengths: each switch makes the file longer or shorter.
    printf '[Brisko]\r\nWork={Ann Example at Work},{ann.example@pop.work.example},{ann.example@work.example},{work password}\r\nHome={Ann},{ann@home},{ann@home.example},{h}\r\n\r\n[Settings]\r\nRealName=Ann\r\nPOPAccount=ann@home\r\nReturnAddress=ann@home.example\r\nSavePasswordText=h\r\n' >"$dir/EUDORA.INI"
    case "$variant" in renamed | client-way | wine) ;; *)
        ln "$dir/EUDORA.INI" "$dir/second-name.ini" ;;
    esac
    local mode=append runs="$count"
    [ "$variant" = "in-place" ] && mode=rewrite
    [ "$variant" = "held-open" ] && mode=held
    case "$variant" in client-way*) mode=client ;; wine*) mode=wine runs=$((count / 5)) ;; esac
    if [ "$mode" = wine ]; then
        local prefix="$PWD/build/wine-prefix"
        sh tools/wine/make-prefix.sh "$prefix" >/dev/null
        local win="Z:${dir//\//\\}"
        (cd "$dir" && WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
            STAND_IN_CLIENT_WRITE_EVERY_MS=2 STAND_IN_CLIENT_RUN_MS=3600000 \
            STAND_IN_CLIENT_STOP_FILE="$win\\stop" STAND_IN_CLIENT_WRITE_TALLY="$win\\tally" \
            wine "$OLDPWD/build/tools/stand_in_client_win/stand_in_client_win.exe" \
            "$win\\EUDORA.INI" >/dev/null 2>&1
            sed 's/calls=\([0-9]*\).*/\1/' "$dir/tally" >"$dir/added") &
        # The Windows program's first key is its sign of being under way.
        for _ in $(seq 300); do grep -q '^Key1=' "$dir/EUDORA.INI" && break; sleep 0.1; done
    else
    python3 - "$dir/EUDORA.INI" "$mode" "$dir/added" "$dir/stop" <<'PY' &
import os, sys, time
path, mode, added, stop = sys.argv[1:]
n = 0
held = os.open(path, os.O_WRONLY | os.O_APPEND) if mode == "held" else -1
failed = 0
while not os.path.exists(stop):
    n += 1
    line = b"Key%d=%d\r\n" % (n, n)
    if mode == "client":
        try:
            fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
        except BlockingIOError:
            failed += 1
        else:
            data = b""
            while True:
                chunk = os.pread(fd, 65536, len(data))
                if not chunk:
                    break
                data += chunk
            os.ftruncate(fd, 0)
            os.pwrite(fd, data + line, 0)
            os.close(fd)
    elif mode == "held":
        os.write(held, line)
    elif mode == "append":
        fd = os.open(path, os.O_WRONLY | os.O_APPEND)
        os.write(fd, line)
        os.close(fd)
    else:
        with open(path, "r+b") as f:
            data = f.read()
            f.seek(0)
            f.write(data + line)
            f.truncate()
    time.sleep(0.003)
open(added, "w").write(str(n))
open(os.path.join(os.path.dirname(added), "tally"), "w").write("calls=%d failed=%d error=11\n" % (n, failed))
PY
    fi
    local writer=$!
    local env=(env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$dir/state")
    (for _ in $(seq "$runs"); do "${env[@]}" "$brisko" --use Work "$dir/EUDORA.EXE" 2>>"$dir/errors" || echo x >>"$dir/failed"; done) &
    local a=$!
    (for _ in $(seq "$runs"); do "${env[@]}" "$brisko" --use Home "$dir/EUDORA.EXE" 2>>"$dir/errors" || echo x >>"$dir/failed"; done) &
    local b=$!
    wait "$a" "$b"
    touch "$dir/stop"
    wait "$writer"
    python3 - "$variant" "$dir" <<'PY'
import os, re, sys, collections
variant, d = sys.argv[1:]
data = open(os.path.join(d, "EUDORA.INI"), "rb").read()
added = int(open(os.path.join(d, "added")).read())
lines = re.split(rb"\r\n|\r|\n", data)
keys = set()
garbled = 0
headers = collections.Counter()
tally = os.path.join(d, "tally")
client = open(tally).read().split() if os.path.exists(tally) else []
client_failed = int(client[1].split("=")[1]) if client else 0
# A call that failed added no key: not a key lost by Brisko, but a setting the client lost.
failed_keys = set()
known = {b"RealName", b"POPAccount", b"ReturnAddress", b"SavePasswordText", b"Work", b"Home"}
for line in lines:
    if not line:
        continue
    if line.startswith(b"["):
        headers[line] += 1
        if line not in (b"[Brisko]", b"[Settings]"):
            garbled += 1
        continue
    m = re.fullmatch(rb"Key(\d+)=(\d+)", line)
    if m and m.group(1) == m.group(2):
        keys.add(int(m.group(1)))
    elif line.split(b"=")[0] not in known:
        garbled += 1
lost = sum(1 for k in range(1, added + 1) if k not in keys) - client_failed
failed = len(open(os.path.join(d, "failed")).read().split()) if os.path.exists(os.path.join(d, "failed")) else 0
errors = collections.Counter(open(os.path.join(d, "errors"), errors="replace").read().splitlines()) if os.path.exists(os.path.join(d, "errors")) else {}
sections = sum(headers.values())
left = sorted(set(os.listdir(d)) - {"EUDORA.INI", "EUDORA.EXE", "second-name.ini", "state", "added", "stop", "errors", "failed", "tally"}) + [n for n in os.listdir(os.path.join(d, "state")) if n != "brisko" or os.listdir(os.path.join(d, "state", n))]
shown = ", ".join("%s x%d" % (h.decode("latin-1"), c) for h, c in headers.items())
print(f"{variant:12} keys added {added:6}  lost {lost:5}  garbled lines {garbled:4}  "
      f"sections {sections} ({shown})  failed runs {failed}  "
      f"misread runs {sum(n for t, n in errors.items() if 'no profile named' in t)}  "
      f"client calls failed {client_failed}  left behind {left or 'nothing'}")
for text, n in errors.most_common(3):
    print(f"{'':12} {n} x {re.sub(r'/tmp/[^ :]*', 'PATH', text)}")
PY
}

echo "brisko: $brisko, $count runs of --use Work and of --use Home"
for variant in ${VARIANTS:-renamed hard-linked in-place held-open}; do
    measure "$variant"
done
