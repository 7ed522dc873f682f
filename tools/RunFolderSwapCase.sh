#!/bin/sh
# A folder swapped for a link between the comparison of a run's files and their writing changes
# nothing of where they go: each name was walked once and its folder held, so the files are
# written where they were compared, and the document or drawing the link would lead to stays as
# it was. The tool stops itself once everything is compared (KORVA_TOOL_HOLD=compared); the
# folder y is then moved to ya and a link y -> . (or y -> x) put in its place, and the tool goes on.
#   RunFolderSwapCase.sh RENDER MESH DOCUMENT DATAFILE DRAWING WORK
set -u
render=$1 mesh=$2 document=$3 datafile=$4 drawing=$5 work=$6
rm -rf "$work"
mkdir -p "$work" || exit 1
cd "$work" || exit 1
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# Runs the command in a fresh folder c with y a folder, swaps y for a link to $1 once the tool
# has compared its files, and lets it finish; its status in $status.
swapped() {
  target=$1
  shift
  rm -rf c && mkdir -p c/y c/x && cp "$document" "$datafile" c/ && cp "$drawing" c/square.mesh || exit 1
  (cd c && KORVA_TOOL_HOLD=compared exec "$@" >../out 2>../err) &
  pid=$!
  tries=0
  until [ "$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)" = T ]; do
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid
      fail "$*: ended (status $?) before it held: $(cat err)"
      return
    fi
    tries=$((tries + 1))
    [ $tries -le 6000 ] || { kill -9 $pid; fail "$*: never held"; return; }
    sleep 0.01
  done
  mv c/y c/ya && ln -s "$target" c/y
  kill -CONT $pid
  wait $pid
  status=$?
}

sum() { cksum <"$1" | cut -d' ' -f1; }
document_sum=$(sum "$document")
drawing_sum=$(sum "$drawing")

swapped . "$mesh" --out y/square.mesh square.mesh
[ "$status" = 0 ] || fail "korva-mesh --out y/square.mesh: status $status $(cat err)"
[ "$(sum c/square.mesh)" = "$drawing_sum" ] || fail "korva-mesh --out y/square.mesh: the drawing was overwritten"
[ -s c/ya/square.mesh ] || fail "korva-mesh --out y/square.mesh: no mesh file in the folder compared"

swapped . "$render" --print y/normal.Korva normal.Korva out
[ "$status" = 0 ] || fail "korva-render --print y/normal.Korva: status $status $(cat err)"
[ "$(sum c/normal.Korva)" = "$document_sum" ] || fail "korva-render --print y/normal.Korva: the document was overwritten"
[ "$(head -c 5 c/ya/normal.Korva)" = "%PDF-" ] || fail "korva-render --print y/normal.Korva: no PDF in the folder compared"

swapped x "$render" --save x/pages.ps normal.Korva y
[ "$status" = 0 ] || fail "korva-render --save x/pages.ps ... y: status $status $(cat err)"
head -c 16 c/x/pages.ps | grep -q KORVA || fail "korva-render --save x/pages.ps ... y: the saved document was lost"
[ "$(head -c 2 c/ya/pages.ps)" = "%!" ] || fail "korva-render --save x/pages.ps ... y: pages.ps is not in the folder compared"
[ -s c/ya/page-1.png ] && ! [ -e c/x/page-1.png ] || fail "korva-render --save x/pages.ps ... y: page-1.png is not in the folder compared"

# The saved document names its data file from where it was saved, as the name given named it
# from the folder the tool started in, though the document's folder became the current one.
grep -q '^\$DATAFILE,\.\./normal\.txt' c/x/pages.ps || fail "the saved document's data file: $(grep DATAFILE c/x/pages.ps)"
mkdir c/sub && (cd c/sub && "$render" --save s.Korva ../normal.Korva o >../../out 2>../../err) \
  || fail "korva-render --save s.Korva ../normal.Korva o: $(cat err)"
grep -q '^\$DATAFILE,\.\./normal\.txt' c/sub/s.Korva || fail "saved from another folder: $(grep DATAFILE c/sub/s.Korva)"

[ $failed = 0 ] && echo "folders swapped after the comparison: all cases passed"
exit $failed
