#!/bin/bash
# The tools take each name as the bytes given, whatever the locale: a byte that is not UTF-8
# names its own file, never the file of its decoded twin, and a message shows such a byte as
# \xHH and a line feed as \n, so that each problem stays one line. A link to /dev/stdout names
# standard output, a pipe too.
#   RunNameBytesCase.sh RENDER MESH DUMP DOCUMENT DATAFILE DRAWING SCRIPT DATA WORK
set -u
render=$1 mesh=$2 dump=$3 document=$4 datafile=$5 drawing=$6 script=$7 data=$8 work=$9
rm -rf "$work"
mkdir -p "$work" && cd "$work" || exit 1
export LC_ALL=C.UTF-8
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# --print p\xff.pdf beside p\xef\xbf\xbd.pdf, the name \xff decodes to.
cp "$document" doc.Korva && cp "$datafile" .
printf 'the decoded twin\n' >$'p\xef\xbf\xbd.pdf'
"$render" --print $'p\xff.pdf' doc.Korva o >out 2>err || fail "print to p\\xff.pdf: status $? $(cat err)"
[ "$(cat $'p\xef\xbf\xbd.pdf')" = "the decoded twin" ] || fail "the decoded twin of p\\xff.pdf was written"
[ "$(head -c 5 $'p\xff.pdf' 2>/dev/null)" = "%PDF-" ] || fail "p\\xff.pdf holds no PDF"

# Inputs named with a byte that is not UTF-8 are read, each by its own tool.
cp "$document" $'caf\xe9.Korva'
"$render" $'caf\xe9.Korva' o2 >out 2>err || fail "document caf\\xe9.Korva: status $? $(cat err)"
[ -s o2/page-1.png ] || fail "document caf\\xe9.Korva: no page"
cp "$drawing" $'caf\xe9.mesh'
"$mesh" --mesh --out $'m\xfe.out' $'caf\xe9.mesh' >out 2>err || fail "drawing caf\\xe9.mesh: status $? $(cat err)"
[ -s $'m\xfe.out' ] || fail "drawing caf\\xe9.mesh: no m\\xfe.out"
cp "$script" $'caf\xe9.fmt' && cp "$data" $'d\xe9.txt'
"$dump" --summary $'caf\xe9.fmt' $'d\xe9.txt' >out 2>err || fail "script caf\\xe9.fmt: status $? $(cat err)"
grep -q '^result 0$' out || fail "script caf\\xe9.fmt: $(head -2 out)"

# A name's bytes and line feeds are shown escaped, each problem on one line.
"$mesh" --out $'new\n/m\xff.out' "$drawing" >out 2>err
[ $? = 2 ] || fail "--out new\\n/m\\xff.out: status not 2"
expected='korva-mesh: Cannot write the file "new\n/m\xFF.out": its folder does not exist.'
[ "$(cat err)" = "$expected" ] || fail "--out new\\n/m\\xff.out said: $(cat err)"
"$dump" $'no\tsuch\xfe.fmt' >out 2>err
[ "$(cat err)" = 'korva-dump: cannot read no\tsuch\xFE.fmt: it does not exist' ] || fail "dump said: $(cat err)"
"$render" --print p.pdf $'no\nsuch\xe9.Korva' o3 >out 2>err
[ "$(cat err)" = 'korva-render: Cannot open the document "no\nsuch\xE9.Korva": it does not exist.' ] \
  || fail "render said: $(cat err)"

# A link to /dev/stdout writes the picture on standard output, a pipe here.
ln -s /dev/stdout l.png
"$mesh" --png l.png "$drawing" 2>err | head -c 4 >head.bin
[ "${PIPESTATUS[0]}" = 0 ] || fail "--png through a link to /dev/stdout: status ${PIPESTATUS[0]} $(cat err)"
[ "$(tail -c 3 head.bin)" = "PNG" ] || fail "--png through a link to /dev/stdout: no picture on the pipe"

# "-" is standard input for the document, a file or a pipe, and standard output for --save: a
# document without a name of its own, whose files are named as a new document's.
"$render" - std-in <doc.Korva >out 2>err || fail "DOCUMENT - from a file: status $? $(cat err)"
[ -s std-in/page-1.png ] || fail "DOCUMENT - from a file: no page"
cat doc.Korva | "$render" --export bmp - std-pipe >out 2>err || fail "DOCUMENT - from a pipe: status $? $(cat err)"
[ -s std-pipe/Untitled.bmp ] || fail "DOCUMENT - from a pipe: $(ls std-pipe)"
"$render" --save - doc.Korva std-out >saved 2>err || fail "--save -: status $? $(cat err)"
head -c 16 saved | grep -q KORVA || fail "--save -: no document on standard output"
[ "$(cat err)" = "page 1 frame 0 kind 0" ] || fail "--save -: the page line is not on standard error: $(cat err)"

[ $failed = 0 ] && echo "names as bytes: all cases passed"
exit $failed
