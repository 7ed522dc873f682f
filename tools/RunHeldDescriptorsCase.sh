#!/bin/sh
# Standard input, output or error closed by the caller is held by the tools from their first
# line: no file, pipe or descriptor the tool or its libraries open takes that number, so lines
# meant for standard output or error never reach one. Each tool is caught half way, once its
# libraries are started and its files are being read or written (waiting on a FIFO), and the
# closed number is looked at under /proc: it must hold /dev/null, the tool's placeholder. The
# files written must then be whole and hold nothing else (the mesh file byte for byte as with
# every descriptor open, the PDF to its end mark), and the status is the one a closed standard
# output gives.
#   RunHeldDescriptorsCase.sh MESH RENDER DUMP DRAWING DOCUMENT SCRIPT DATA WORK
set -u
mesh=$1 render=$2 dump=$3 drawing=$4 document=$5 script=$6 data=$7 work=$8
rm -rf "$work"
mkdir -p "$work" || exit 1
fifo=$work/fifo

failed=0
fail() {
  echo "FAILED: $*"
  exit 1
}
# A row that failed: said, and the next row tried.
wrong() {
  echo "FAILED: $*"
  failed=1
}

# The mesh file with every descriptor open, to compare with.
"$mesh" --out "$work/reference.out" "$drawing" >/dev/null 2>&1 || fail "korva-mesh: no reference mesh file"

# tool | the descriptor closed | the status
for row in "mesh 0 0" "mesh 1 2" "mesh 2 0" "render 0 0" "render 1 1" "render 2 0" "dump 0 0" "dump 1 2" "dump 2 0"; do
  set -- $row
  tool=$1 closed=$2 expected=$3
  name="$tool with descriptor $closed closed"
  rm -f "$fifo" "$work/m.out" "$work/printed.pdf"
  mkfifo "$fifo" || exit 1
  # Each tool waits on the FIFO: korva-mesh and korva-dump read their input from it, korva-render
  # writes a PDF of 98 kB into it, more than a pipe holds.
  case $tool in
  mesh)
    sh -c "exec $closed>&-; exec \"\$@\"" sh "$mesh" --out "$work/m.out" "$fifo" >/dev/null 2>&1 &
    pid=$!
    exec 3>"$fifo"
    ;;
  render)
    sh -c "exec $closed>&-; exec \"\$@\" 4>\"$fifo\"" sh "$render" --print /dev/fd/4 "$document" "$work/pages" \
      >/dev/null 2>&1 &
    pid=$!
    exec 3<"$fifo"
    # Its first byte: the tool itself writes, not the shell that opened the FIFO for it.
    dd bs=1 count=1 <&3 of="$work/printed.pdf" 2>/dev/null
    ;;
  dump)
    sh -c "exec $closed>&-; exec \"\$@\"" sh "$dump" --summary "$script" "$fifo" >/dev/null 2>&1 &
    pid=$!
    exec 3>"$fifo"
    ;;
  esac
  # The tool has the FIFO open: it is past its start, and waits for the test.
  held=$(readlink "/proc/$pid/fd/$closed")
  case $tool in
  mesh) cat "$drawing" >&3 ;;
  render) cat <&3 >>"$work/printed.pdf" ;;
  dump) cat "$data" >&3 ;;
  esac
  exec 3>&-
  wait $pid
  status=$?
  [ "$held" = /dev/null ] || wrong "$name: descriptor $closed is \"$held\" while the tool runs, not its placeholder"
  [ $status -eq "$expected" ] || wrong "$name: exit status $status, expected $expected"
  case $tool in
  mesh) cmp -s "$work/m.out" "$work/reference.out" || wrong "$name: the mesh file is not the one written with it open" ;;
  render) [ "$(tail -c 6 "$work/printed.pdf")" = "%%EOF" ] || wrong "$name: the PDF does not end with its end mark" ;;
  esac
done
[ $failed -eq 0 ] || exit 1
echo "held: every closed descriptor"
