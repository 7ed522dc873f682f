#!/bin/sh
# A print killed (kill -9) while it writes its file leaves the old file and nothing beside it,
# also where /proc is not mounted: the new file has no name until it takes the old one's place.
# The tool stops itself (KORVA_TOOL_HOLD) once some of the new file is written and before it
# takes the old one's place; it is looked at from outside its mount namespace, and killed there.
#   RunKilledPrintCase.sh RENDER DOCUMENT WORK
# Skipped where no mount namespace with an empty /proc can be made, or where the file system of
# WORK makes no file without a name.
set -u
render=$1 document=$2 work=$3
rm -rf "$work"
mkdir -p "$work/kill" "$work/pages" || exit 1

fail() {
  echo "FAILED: $*"
  exit 1
}

# The letter of a process's state (T: stopped, Z: ended), nothing once it is gone.
state() {
  sed -n 's/^.*) \([A-Za-z]\) .*/\1/p' "/proc/$1/stat" 2>/dev/null
}

# Whether the file system of the folder makes files without a name: O_TMPFILE, which Perl's
# Fcntl does not name (O_DIRECTORY and 020000000 on Linux). Unknown, and so not, without Perl.
makes_nameless() {
  perl -MFcntl -e 'sysopen(my $f, $ARGV[0], O_DIRECTORY | 020000000 | O_RDWR, 0600) or exit 1' "$1" 2>/dev/null
}

printf 'the old file\n' >"$work/kill/p.pdf"
if [ "$(id -u)" = 0 ]; then namespace="unshare -m"; else namespace="unshare -rm"; fi
for proc in with without; do
  # The tool takes the place of the shell, so that its number is the one started here.
  KORVA_TOOL_HOLD=written $namespace sh -c '
    if [ "$1" = without ]; then
      mount -t tmpfs -o size=4k none /proc 2>/dev/null && ! [ -e /proc/self/fd ] || exit 97
    fi
    shift
    exec "$@"' sh $proc "$render" --print "$work/kill/p.pdf" "$document" "$work/pages" >"$work/out-$proc" 2>&1 &
  pid=$!
  # It stays stopped until killed: the wait is for a state that lasts, and its bound only for a
  # tool that never gets there.
  tries=0
  while [ "$(state $pid)" != T ]; do
    case $(state $pid) in
    Z | "")
      wait $pid
      status=$?
      [ $status = 97 ] && { echo "SKIPPED: no mount namespace with an empty /proc here"; exit 0; }
      fail "$proc /proc: the print ended (status $status) without stopping at its hold: $(cat "$work/out-$proc")"
      ;;
    esac
    tries=$((tries + 1))
    [ $tries -le 6000 ] || { kill -9 $pid; fail "$proc /proc: the print did not reach its hold"; }
    sleep 0.01
  done
  # The new file it holds in the folder of its target, besides the target it looked at: without
  # a name ("#N (deleted)"), or under a name of its own.
  new=
  size=
  for fd in /proc/$pid/fd/*; do
    link=$(readlink "$fd") || continue
    case $link in
    "$work/kill/p.pdf") ;;
    "$work/kill/"*)
      new=${link#"$work/kill/"}
      size=$(stat -L -c %s "$fd")
      ;;
    esac
  done
  held=$(ls -A "$work/kill")
  old=$(cat "$work/kill/p.pdf")
  kill -9 $pid
  wait $pid
  status=$?
  [ -n "$new" ] || fail "$proc /proc: held with no new file beside its target"
  case $new in
  "#"*" (deleted)") ;;
  *)
    makes_nameless "$work/kill" || { echo "SKIPPED: the file system makes no file without a name here ($new)"; exit 0; }
    fail "$proc /proc: the new file has a name while it is written: $new"
    ;;
  esac
  [ "$size" -gt 0 ] || fail "$proc /proc: held before anything was written"
  [ "$held" = p.pdf ] && [ "$old" = "the old file" ] || fail "$proc /proc: while held the folder had $held, the old file: $old"
  [ $status = 137 ] || fail "$proc /proc: the held print ended with status $status, not killed"
  left=$(ls -A "$work/kill")
  [ "$left" = p.pdf ] || fail "$proc /proc: the killed print (writing $new) left: $left"
  [ "$(cat "$work/kill/p.pdf")" = "the old file" ] || fail "$proc /proc: the old file changed"
  echo "$proc /proc: killed with $size bytes written into $new, nothing left"
done
