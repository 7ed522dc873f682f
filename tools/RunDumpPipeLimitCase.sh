#!/bin/sh
# korva-dump's copy of a data pipe leaves nothing in the temporary folder, however the tool ends,
# and stops before the folder's disk is full.
#   RunDumpPipeLimitCase.sh TOOL SCRIPT WORK killed|endless
# killed: the tool is ended by SIGTERM, SIGINT and SIGKILL once its copy holds all the data,
# held there by the pipe, which the test keeps open.
# endless: an endless pipe is copied into a temporary folder on a 64 MB tmpfs of a mount namespace
# of its own, and stops while 1 MB of it is free; a short pipe on a 100 MB tmpfs with 3 MB
# left, on a ramfs (which tells no size), and without /proc is copied and imported all the same,
# leaving nothing behind, as are the names /dev/fd/N of a pipe and of a script the shell opened,
# read through their descriptors (skipped where no namespace can be made).
set -u
tool=$1 script=$2 work=$3 mode=$4
tmp=$work/tmp
rm -rf "$work"
mkdir -p "$tmp" || exit 1

fail() {
  echo "FAILED: $*"
  exit 1
}

if [ "$mode" = killed ]; then
  fifo=$work/fifo
  data=$work/data.txt
  mkfifo "$fifo" || exit 1
  # More than a pipe holds: the copy is made in many reads.
  yes "1 2" | head -c 1000000 >"$data"
  size=$(stat -c %s "$data")
  for signal in TERM INT KILL; do
    # A shell starts background commands with SIGINT ignored; the tool gets it as from a terminal.
    TMPDIR=$tmp env --default-signal=INT "$tool" --summary "$script" "$fifo" >/dev/null 2>&1 &
    pid=$!
    # The pipe stays open until the tool has been ended: its copy cannot end, and the tool waits
    # for more once the copy holds everything written.
    exec 3>"$fifo"
    cat "$data" >&3
    tries=0
    while :; do
      copy=
      for fd in /proc/$pid/fd/*; do
        case $(readlink "$fd") in "$tmp/"*) copy=$fd ;; esac
      done
      # Made before the pipe is opened, and held until the tool ends.
      [ -n "$copy" ] || fail "SIG$signal: the tool holds no copy in the temporary folder"
      [ "$(stat -L -c %s "$copy" 2>/dev/null)" = "$size" ] && break
      tries=$((tries + 1))
      [ $tries -le 6000 ] || fail "SIG$signal: the copy did not reach $size bytes"
      sleep 0.01
    done
    named=$(ls -A "$tmp")
    kill -s $signal $pid
    wait $pid
    status=$?
    exec 3>&-
    [ $status -gt 128 ] || fail "SIG$signal: the tool ended with status $status"
    [ -z "$named" ] || fail "SIG$signal: the copy had a name: $named"
    left=$(ls -A "$tmp")
    [ -z "$left" ] || fail "SIG$signal left $left in the temporary folder"
  done
  echo "nothing left after SIGTERM, SIGINT, SIGKILL with the whole pipe copied"
  exit 0
fi

# endless
if [ "$(id -u)" = 0 ]; then namespace="unshare -m"; else namespace="unshare -rm"; fi
out=$($namespace sh -c '
  mount -t tmpfs -o size=64m tmpfs "$1" 2>/dev/null || { echo "no tmpfs"; exit 0; }
  yes "1 2 3" | TMPDIR=$1 timeout 120 "$2" "$3" /dev/stdin >/dev/null 2>"$4/errors"
  echo "status $?"
  echo "left $(ls -A "$1")"
  umount "$1"
  mount -t tmpfs -o size=100m tmpfs "$1"
  fallocate -l 97m "$1/filler"
  printf "1 2 3\n4 5 6\n" | TMPDIR=$1 "$2" --summary "$3" /dev/stdin >"$4/short" 2>&1
  echo "short $?"
  rm -f "$1/filler"
  umount "$1"
  mount -t ramfs ramfs "$1"
  echo "1 2 3" | TMPDIR=$1 "$2" --summary "$3" /dev/stdin >"$4/ramfs" 2>&1
  echo "ramfs $?"
  umount "$1"
  mount -t tmpfs -o size=4m tmpfs "$1"
  mkfifo "$4/fifo"
  printf "1 2 3\n4 5 6\n" >"$4/fifo-data"
  mount -t tmpfs -o size=4k tmpfs /proc
  printf "1 2 3\n4 5 6\n" >"$4/fifo" &
  TMPDIR=$1 "$2" --summary "$3" "$4/fifo" >"$4/noproc" 2>&1
  status=$?
  # The leak checker of a sanitized build needs /proc itself (and reads its options there): its
  # own failure at the end is no failure of the tool.
  if [ $status = 1 ] && grep -q "LeakSanitizer has encountered a fatal error" "$4/noproc"; then status=0; fi
  echo "noproc $status"
  # Names of descriptors the tool was given are read through them: /dev/fd needs /proc.
  printf "1 2 3\n4 5 6\n" | TMPDIR=$1 "$2" --summary "$3" /dev/fd/5 5<&0 >"$4/noproc-fd" 2>&1
  echo "noproc-fd $?"
  TMPDIR=$1 "$2" --summary /dev/fd/6 "$4/fifo-data" 6<"$3" >"$4/noproc-script" 2>&1
  echo "noproc-script $?"
  "$2" /dev/fd/7 "$3" >/dev/null 2>"$4/noproc-closed"
  echo "noproc-closed $?"
  echo "left without proc $(ls -A "$1")"' sh "$tmp" "$tool" "$script" "$work" 2>&1)
case $out in
  *"status "*) ;;
  *) echo "SKIPPED: no mount namespace with a tmpfs here: $out"; exit 0 ;;
esac
errors=$(cat "$work/errors")
case $out in
  *"status 2"*) ;;
  *) fail "expected status 2: $out $errors" ;;
esac
printf '%s\n' "$out" | grep -qx "left " || fail "the temporary folder is not empty: $out"
case $errors in
  "korva-dump: cannot copy /dev/stdin: the disk of the temporary folder $tmp is full (a copy keeps 1 MB of it free; "*" MB copied)") ;;
  *) fail "unexpected message: $errors" ;;
esac
case $out in
  *"short 0"*) ;;
  *) fail "a short pipe on a small disk was not imported: $out $(cat "$work/short")" ;;
esac
for case in ramfs noproc; do
  case $out in
    *"$case 0"*) grep -qx "result 0" "$work/$case" || fail "$case: not imported: $(cat "$work/$case")" ;;
    *) fail "a short pipe ($case) was not imported: $out $(cat "$work/$case")" ;;
  esac
done
printf '%s\n' "$out" | grep -qx "left without proc " || fail "the copy was left behind without /proc: $out"
# The leak checker's own failure without /proc aside (see above), each ran as with /proc.
for case in noproc-fd noproc-script; do
  grep -qx "result 0" "$work/$case" || fail "$case: not imported without /proc: $out $(cat "$work/$case")"
done
grep -q "^korva-dump: cannot read /dev/fd/7: its descriptor is not open$" "$work/noproc-closed" \
  || fail "a descriptor not open, without /proc: $(cat "$work/noproc-closed")"
# A data file the shell opened that the user may not open by name is read through the descriptor.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
  printf "1 2 3\n4 5 6\n" >"$work/private-data"
  chmod 600 "$work/private-data"
  chmod 755 "$work"
  private=$(setpriv --reuid 65534 --regid 65534 --clear-groups "$tool" --summary "$script" /dev/stdin <"$work/private-data" 2>&1)
  printf '%s\n' "$private" | grep -qx "result 0" || fail "a file the user may not open, as /dev/stdin: $private"
fi
echo "$errors"
