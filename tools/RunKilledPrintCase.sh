#!/bin/sh
# A print killed (kill -9) while it writes its file leaves the old file and nothing beside it,
# also where /proc is not mounted: the new file has no name until it takes the old one's place.
#   RunKilledPrintCase.sh RENDER DOCUMENT WORK
# Skipped where no mount namespace with an empty /proc can be made, or where the file system of
# WORK makes no file without a name (as found with /proc).
set -u
render=$1 document=$2 work=$3
rm -rf "$work"
mkdir -p "$work/kill" "$work/pages" || exit 1

fail() {
  echo "FAILED: $*"
  exit 1
}

printf 'the old file\n' >"$work/kill/p.pdf"
if [ "$(id -u)" = 0 ]; then namespace="unshare -m"; else namespace="unshare -rm"; fi
for proc in with without; do
  # The tool takes the place of the shell, so that its number is the one started here.
  $namespace sh -c '
    if [ "$1" = without ]; then
      mount -t tmpfs -o size=4k none /proc 2>/dev/null && ! [ -e /proc/self/fd ] || exit 97
    fi
    shift
    exec "$@"' sh $proc "$render" --print "$work/kill/p.pdf" "$document" "$work/pages" >"$work/out-$proc" 2>&1 &
  pid=$!
  # The print is under way once the tool holds a new file in the folder of its target (besides
  # the target it looked at): without a name ("#N (deleted)"), or under a name of its own.
  seen=
  tries=0
  while [ -z "$seen" ]; do
    seen=$(ls -l "/proc/$pid/fd" 2>/dev/null | sed -n "s|.* -> $work/kill/||p" | grep -vx p.pdf | head -n 1)
    [ -n "$seen" ] && break
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid
      status=$?
      [ $status = 97 ] && { echo "SKIPPED: no mount namespace with an empty /proc here"; exit 0; }
      fail "$proc /proc: the print ended (status $status) before it could be killed: $(cat "$work/out-$proc")"
    fi
    tries=$((tries + 1))
    [ $tries -le 6000 ] || { kill -9 $pid; fail "$proc /proc: the print made no file"; }
    sleep 0.01
  done
  kill -9 $pid || fail "$proc /proc: the print ended before it could be killed"
  wait $pid
  case $proc/$seen in
    with/"#"*" (deleted)") ;;
    with/*) echo "SKIPPED: the file system makes no file without a name here ($seen)"; exit 0 ;;
  esac
  left=$(ls -A "$work/kill")
  [ "$left" = p.pdf ] || fail "$proc /proc: the killed print (writing $seen) left: $left"
  [ "$(cat "$work/kill/p.pdf")" = "the old file" ] || fail "$proc /proc: the old file changed"
  echo "$proc /proc: killed while writing $seen, nothing left"
done
