#!/usr/bin/env bash
# Crash-kill trials: an "All links" run over PARTNERS partners served from 127.0.0.1
# with logging on, killed with SIGKILL at a random moment, KILLS times. After each kill
# links.mdb must pass "PRAGMA integrity_check" and every partner that the log shows as
# checked must carry the logged status, the last entry excepted (a failed fetch writes
# its log entry before it marks "P").
#
#   bash scripts/crashkill.sh [KILLS [PARTNERS]]      (default 20 kills over 500 partners)
#
# QUILLOX_CRASHKILL_RUN names the run program (default: build/tests/reliability/crashkill_run).
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-20}
partners=${2:-500}
run=${QUILLOX_CRASHKILL_RUN:-build/tests/reliability/crashkill_run}
python=/usr/bin/python3
[ -x "$run" ] || { echo "no run program at $run (build first)"; exit 2; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/pages" "$work/app"

# Four partners in five carry the code; every fifth page is missing (a failed fetch).
code='<a href="http://our.example/">Our site</a>'
for ((i = 1; i <= partners; i++)); do
  if ((i % 5 != 0)); then
    printf '<html><body>Partner %d\r\n%s\r\n</body></html>\r\n' "$i" "$code" > "$work/pages/p$i.html"
  fi
done
coproc SERVER { exec "$python" tests/support/httpserver.py --root "$work/pages"; }
server_pid=$SERVER_PID
read -r port <&"${SERVER[0]}"

base="$work/base"
mkdir -p "$base"
sqlite3 "$base/links.mdb" < src/store/schema.sql
"$python" - "$base/links.mdb" "$port" "$partners" "$code" <<'PY'
import sqlite3, sys
db, port, count, code = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
c = sqlite3.connect(db)
c.executemany("insert into links (page, email, name, code, done, datechecked) values (?, ?, ?, ?, 'N', '')",
              [("http://127.0.0.1:%s/files/p%d.html" % (port, i), "p%d@example.com" % i, "Partner %d" % i, code)
               for i in range(1, count + 1)])
c.commit()
PY
printf 'pop.example.invalid\r\nuser\r\n\r\n127.0.0.1:1\r\nwebmaster@example.com\r\nWeb Master\r\n 10 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n' > "$base/quillox.ini"

# How long a whole run takes here, so that the kills land anywhere in it.
rm -rf "$work/app"; cp -r "$base" "$work/app"
start=$(date +%s%N)
QT_QPA_PLATFORM=offscreen timeout 300 "$run" "$work/app" > "$work/full.out" 2>&1 || {
  echo "the full run failed:"; cat "$work/full.out"; exit 1; }
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "a whole run over $partners partners takes ${full_ms} ms"

failed=0
for ((trial = 1; trial <= kills; trial++)); do
  rm -rf "$work/app"; cp -r "$base" "$work/app"
  delay_ms=$(( 100 + (RANDOM * 32768 + RANDOM) % (full_ms > 200 ? full_ms - 100 : 100) ))
  QT_QPA_PLATFORM=offscreen "$run" "$work/app" > "$work/trial.out" 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if ! result=$("$python" - "$work/app" <<'PY'
import os, sqlite3, sys
folder = sys.argv[1]
db = sqlite3.connect("file:%s?mode=rw" % os.path.join(folder, "links.mdb"), uri=True)
integrity = db.execute("pragma integrity_check").fetchone()[0]
if integrity != "ok":
    print("integrity_check: %s" % integrity); sys.exit(1)
done = dict(db.execute("select page, done from links"))
log = open(os.path.join(folder, "quillox.log"), "rb").read().decode("utf-8") if os.path.exists(
    os.path.join(folder, "quillox.log")) else ""
entries = [e for e in log.split("*" * 78 + "\r\n")]
complete, last = entries[:-1], entries[-1]
# The entry that ends without its separator is the last one; so is a complete last
# entry when nothing follows it.
if not last.strip() and complete:
    last = complete.pop()
wanted = {"STATUS: Checked and Cleared": "CC",
          "STATUS: Quillox time out. Host not responded or Link not found.": "P"}
wrong = []
for entry in complete:
    lines = entry.split("\r\n")
    status = next((wanted[l] for l in lines if l in wanted), None)
    if status and done.get(lines[0]) != status:
        wrong.append("%s logged %s, stored %s" % (lines[0], status, done.get(lines[0])))
if wrong:
    print("; ".join(wrong)); sys.exit(1)
print("ok: %d entries checked" % len(complete))
PY
  ); then
    echo "trial $trial (kill after ${delay_ms} ms): FAILED: $result"; failed=1
  else
    echo "trial $trial (kill after ${delay_ms} ms): $result"
  fi
done
exit $failed
