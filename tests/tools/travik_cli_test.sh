#!/usr/bin/env bash
# The command-line tool end to end: exit statuses, usage, formats, that what it
# prints is what the editor's own code produces, and that the README's examples run.
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
travik="$(realpath "$1")"
readme="$(realpath "$(dirname "$0")/../../README.md")"
work="$(mktemp -d)"
# Only this shell cleans up: a background copy of it killed before it runs travik
# would otherwise take the whole folder with it.
trap '[ "$BASHPID" = "$$" ] && rm -rf "$work"' EXIT
cd "$work"

status() { "$@" >/dev/null 2>&1; echo $?; }

# factory: byte-for-byte the file "Save File" writes, to stdout or -o.
"$travik" factory "user defined" > ud-stdout.travik
"$travik" factory 4 -o ud.travik
check "factory to stdout equals factory -o" "$(md5sum < ud.travik)" "$(md5sum < ud-stdout.travik)"
check "first line of a map file" $'<?xml version="1.0" encoding="UTF-8"?>\r' "$(head -1 ud.travik)"
check "CR LF line ends throughout" "$(wc -l < ud.travik)" "$(grep -c $'\r$' ud.travik)"
check "mode of the file" '<map mode="User Defined" name="User Defined (MCP)">' "$(sed -n 3p ud.travik | tr -d '\r')"

# bytes: 102 lines, start and end messages, same for a mode and its factory file.
"$travik" bytes 4 > ud.bytes
check "102 messages" "102" "$(wc -l < ud.bytes)"
check "start message" "F0 1D 03 01 2A 00 04 7F F7" "$(head -1 ud.bytes)"
check "end message" "9E 7F 7F" "$(tail -1 ud.bytes)"
check "a file sends what its mode sends" "$(cat ud.bytes)" "$("$travik" bytes ud.travik)"
check "Pro Tools first control" "9F 00 0B" "$("$travik" bytes "PRO TOOLS" | sed -n 2p)"

# check: OK for a proper map, one line per problem otherwise.
check "check a proper map" "OK" "$("$travik" check ud.travik)"
sed -e 's/chan="1" value="40"/chan="0" value="40"/' -e '/id="50"/d' ud.travik > bad.travik
check "check exit status" "1" "$(status "$travik" check bad.travik)"
check "check names each problem" $'control 1 has "chan" "0", expected 1 to 16\ncontrol 50 is missing' "$("$travik" check bad.travik)"
# Whatever check finds in a map is its output, one problem or many: all on
# standard output, nothing on standard error, and status 1. (A lone problem
# once went to standard error as a failure, while two went to standard output.)
sed -e '/id="1" /d' ud.travik > missing.travik
sed -e 's/id="2" kind="button" type="note" chan="1" value="41"/id="2" kind="button" type="note" chan="1" value="400"/' ud.travik > range.travik
sed -e '/id="1" /d' range.travik > both.travik
for finding in 'missing|control 1 is missing' 'range|control 2 has "value" "400", expected 0 to 127' \
    'both|control 2 has "value" "400", expected 0 to 127'$'\n''control 1 is missing'; do
    file="${finding%%|*}.travik"
    check "check $file: status, output, error output" "1|${finding#*|}|" \
        "$("$travik" check "$file" >out.txt 2>err.txt; echo "$?|$(cat out.txt)|$(cat err.txt)")"
done
printf '<map' > broken.travik
check "not well-formed" "1||travik: broken.travik: Could not load mapping data (the file is not a map file: unclosed token (at byte 0))" \
    "$("$travik" check broken.travik >out.txt 2>err.txt; echo "$?|$(cat out.txt)|$(cat err.txt)")"

# show: 50 controls plus two header lines.
check "show lines" "52" "$("$travik" show Logic | wc -l)"
check "show names a Logic button" "1   0    note   1     40     Track                       90 28" "$("$travik" show Logic | sed -n 3p)"

# send: to the simulated device, and the failures of a real port.
check "send --simulate" "Done!" "$("$travik" send ud.travik --simulate | head -1)"
check "send to a missing port fails" "1" "$(status "$travik" send 1 --port "No Such Port")"
check "failure text" "travik: No Such Port: device does not exist" "$("$travik" send 1 --port "No Such Port" 2>&1 >/dev/null | head -1)"
check "loading a bad file fails" "1" "$(status "$travik" bytes bad.travik)"

# recognise
check "recognise with blanks and case" "170 Dalvi V+" "$("$travik" recognise "  DALVI V+ ")"
check "recognise the longer name first" "156 Dalvi K+" "$("$travik" recognise "Dalvi K+")"
check "recognise nothing" "2000 Unknown" "$("$travik" recognise "Merrow 5")"

# firmware upgrade against the simulated bootloader: what it wrote is the image,
# padded with 0xFF to whole blocks; the digest and size it says are the file's,
# as sha256sum and ls give them, and the fill is said apart.
head -c 1025 /dev/urandom > fw.bin
expected="$(printf 'sha256 %s 1025\nfill 511 bytes of 0xFF after the image, to the end of its last block' "$(sha256sum fw.bin | cut -d' ' -f1)")"
check "firmware upgrade --simulate" "$expected" "$("$travik" firmware upgrade fw.bin --simulate 2>/dev/null | tail -2)"
head -c 1536 /dev/urandom > whole.bin
check "firmware upgrade --simulate, whole blocks: no fill" "sha256 $(sha256sum whole.bin | cut -d' ' -f1) 1536" \
    "$("$travik" firmware upgrade whole.bin --simulate 2>/dev/null | tail -1)"
head -c 511 /dev/urandom > small.bin
check "image too small" "travik: small.bin: Wrong file or cannot find this file! (the file has 511 bytes; a firmware image has 512 to 63487 bytes)" "$("$travik" firmware upgrade small.bin --simulate 2>&1 >/dev/null | tail -1)"
check "image too small status" "1" "$(status "$travik" firmware upgrade small.bin --simulate)"
# Without a bootloader's port named, the one device in its upgrade mode is
# written to; a device's normal port is first sent the upgrade request.
check "upgrade through the device's normal port" "$expected" "$(TRAVIK_MIDI=simulated "$travik" firmware upgrade fw.bin --port "Dalvi V+" 2>/dev/null | tail -2)"
check "upgrade without a port, no device in its upgrade mode" \
    'travik: no device is in its firmware upgrade mode (no "Zorvane firmware upgrade" port); name the device'"'"'s port with --port to put it there' \
    "$(TRAVIK_MIDI=simulated "$travik" firmware upgrade fw.bin 2>&1 >/dev/null | tail -1)"
check "upgrade without a port, no device in its upgrade mode: status" "1" "$(TRAVIK_MIDI=simulated status "$travik" firmware upgrade fw.bin)"
check "a bootloader's port named is taken as it is" "travik: Could not open the selected MIDI input device: Zorvane firmware upgrade" \
    "$(TRAVIK_MIDI=simulated "$travik" firmware upgrade fw.bin --port "Zorvane firmware upgrade" 2>&1 >/dev/null | tail -1)"
check "upgrade takes a port or --simulate, not both" "2" "$(status "$travik" firmware upgrade fw.bin --simulate --port "Dalvi V+")"
# The simulated device answers on its own thread, as late as TRAVIK_SIM_LATENCY says.
check "firmware upgrade --simulate, slow device" "$expected" "$(TRAVIK_SIM_LATENCY='20+-10' "$travik" firmware upgrade fw.bin --simulate 2>/dev/null | tail -2)"
check "a latency that is not understood" "2" "$(TRAVIK_SIM_LATENCY=soon status "$travik" firmware upgrade fw.bin --simulate)"
check "a latency that is not understood, the reason" "travik: TRAVIK_SIM_LATENCY is \"soon\"" "$(TRAVIK_SIM_LATENCY=soon "$travik" send 1 --simulate 2>&1 | cut -d: -f1-2)"

# The command line and the wizard agree about images: one decision, for the
# product given with --pid (170 when none is), before anything is sent.
failure() { "$@" 2>&1 >/dev/null | tail -1; }
cp fw.bin ostra_pro_rs_v2.bin
cp fw.bin dalvi_k_v1.bin
check "the name must fit --pid" "travik: ostra_pro_rs_v2.bin: Not the matching firmware! (the file name is not that of a firmware file for product 94 (OstraPro R))" "$(failure "$travik" firmware upgrade ostra_pro_rs_v2.bin --pid 94 --simulate)"
check "the name must fit --pid: status" "1" "$(status "$travik" firmware upgrade ostra_pro_rs_v2.bin --pid 94 --simulate)"
check "the name is checked before the port" "travik: dalvi_k_v1.bin: Not the matching firmware! (the file name is not that of a firmware file for product 156 (Dalvi K+))" "$(failure "$travik" firmware upgrade dalvi_k_v1.bin --pid 156 --port "No Such Port")"
check "a fitting name goes on to the port" "travik: Could not open the selected MIDI input device: No Such Port" "$(TRAVIK_MIDI=simulated failure "$travik" firmware upgrade dalvi_k_v1.bin --pid 117 --port "No Such Port")"
check "the size is checked before the port" "travik: small.bin: Wrong file or cannot find this file! (the file has 511 bytes; a firmware image has 512 to 63487 bytes)" "$(failure "$travik" firmware upgrade small.bin --port "No Such Port")"
cp fw.bin dalvi_v_plus_1_07.bin
check "170 takes a name of its own" "$expected" "$("$travik" firmware upgrade dalvi_v_plus_1_07.bin --pid 170 --simulate 2>/dev/null | tail -2)"
check "170 refuses another product's name" "travik: ostra_pro_rs_v2.bin: Not the matching firmware! (the file name is not that of a firmware file for product 170 (Dalvi V+))" "$(failure "$travik" firmware upgrade ostra_pro_rs_v2.bin --pid 170 --simulate)"
check "170 refuses the Dalvi K's name" "travik: dalvi_k_v1.bin: Not the matching firmware! (the file name is not that of a firmware file for product 170 (Dalvi V+))" "$(failure "$travik" firmware upgrade dalvi_k_v1.bin --simulate)"

# Rehearsing a failed upgrade with the simulated device's faults: block 1 is
# answered twice, which no transfer may take for a success.
rehearsal="$(TRAVIK_SIM_FAULTS='twice@block:1' "$travik" firmware upgrade fw.bin --simulate 2>&1)"
rehearsal_status="$(TRAVIK_SIM_FAULTS='twice@block:1' status "$travik" firmware upgrade fw.bin --simulate)"
check "a rehearsed failure: status" "1" "$rehearsal_status"
check "a rehearsed failure: the reason" "travik: Zorvane firmware upgrade: Could not write new firmware" "$(printf '%s\n' "$rehearsal" | tail -1)"
check "a rehearsed failure: no success" "" "$(printf '%s\n' "$rehearsal" | grep -e upgraded -e sha256)"
check "faults that are not understood" "2" "$(TRAVIK_SIM_FAULTS='often' status "$travik" firmware upgrade fw.bin --simulate)"
check "faults that are not understood, the reason" "travik: TRAVIK_SIM_FAULTS is \"often\"" "$(TRAVIK_SIM_FAULTS=often "$travik" send 1 --simulate 2>&1 | cut -d: -f1-2)"
check "a device that vanishes mid-map" "1" "$(TRAVIK_SIM_FAULTS='vanish@message:20' status "$travik" send 1 --simulate)"

# Anything but a regular file is a wrong file, and opening it never blocks (a
# FIFO without a writer would hold an open for good: `timeout` ends with 124).
mkfifo fifo.bin
mkdir folder.bin
ln -s fifo.bin link.bin
for target in fifo.bin link.bin /dev/null; do
    result="$(timeout 20 "$travik" firmware upgrade "$target" --simulate 2>err.txt >/dev/null; echo "$?|$(tail -1 err.txt)")"
    check "not a regular file: $target" "1|travik: $target: Wrong file or cannot find this file! (the file is a" "${result%% [Fd][Ie][Fv]*}"
done
check "a folder is no image" "1|travik: folder.bin: is a folder, not a file" \
    "$(timeout 20 "$travik" firmware upgrade folder.bin --simulate 2>err.txt >/dev/null; echo "$?|$(tail -1 err.txt)")"

# firmware list against a server on 127.0.0.1
mkdir -p www/fw
cat > www/firmware.xml <<'XML'
<firmwares>
  <firmware pid="170" name="Dalvi V+" version="1.2" fw="fw/dalvi_v_plus_1.2.bin"/>
  <firmware pid="161" name="Dalvi R+" version="2.0" fw="fw/dalvi_r_plus_2.0.bin"/>
  <firmware pid="170" name="Dalvi V+" version="1.3" fw="fw/dalvi_v_plus_1.3.bin"/>
  <firmware pid="170abc" name="Not the Dalvi V+" version="9.1" fw="fw/a.bin"/>
  <firmware pid=" 170 " name="Not the Dalvi V+" version="9.2" fw="fw/a.bin"/>
  <firmware pid="170.9" name="Not the Dalvi V+" version="9.3" fw="fw/a.bin"/>
  <firmware pid="+170" name="Not the Dalvi V+" version="9.4" fw="fw/a.bin"/>
  <firmware pid="0170" name="Not the Dalvi V+" version="9.5" fw="fw/a.bin"/>
  <firmware pid="4294967466" name="Not the Dalvi V+" version="9.6" fw="fw/a.bin"/>
</firmwares>
XML
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory www >/dev/null 2>&1 &
server=$!
wait_until 5 "the HTTP server on port $port" python3 -c "import socket; socket.create_connection(('127.0.0.1',$port),1)" \
    2>/dev/null || true
base="http://127.0.0.1:$port/"
check "firmware list for 170" "Dalvi V+ v1.2	${base}fw/dalvi_v_plus_1.2.bin
Dalvi V+ v1.3	${base}fw/dalvi_v_plus_1.3.bin" "$("$travik" firmware list --server "$base")"
check "firmware list with no match" "travik: $base: No firmware matches in the server, please try again manually!" "$("$travik" firmware list --pid 186 --server "$base" 2>&1)"
check "special list missing" "travik: $base: The firmware server is currently unavailable.
travik: The server answered with status 404" "$("$travik" firmware list --pid 94 --server "$base" 2>&1)"
check "unknown product" "travik: product 2000: Cannot fetch firmware details for Unknown product" "$("$travik" firmware list --pid 2000 --server "$base" 2>&1)"
check "failed list status" "1" "$(status "$travik" firmware list --pid 94 --server "$base")"

# What the server names is printed with its control characters escaped, so a
# name can't forge lines or send the terminal escape sequences; a file path with
# a control character in it names no image, and its address stays empty.
mkdir -p www/escapes
cat > www/escapes/firmware.xml <<'XML'
<firmwares>
  <firmware pid="170" name="Dalvi V+&#13;&#10;Fake v6.6&#9;https://evil.example/x.bin&#10;Dalvi V+" version="1.4" fw="fw/a.bin"/>
  <firmware pid="170" name="C1&#x85;CSI&#x9B;31m\" version="1.5&#127;" fw="fw/b&#10;c.bin"/>
  <firmware pid="170" name="RLO&#x202E;LRE&#x202A;LRI&#x2066;PDI&#x2069;ALM&#x61C;RLM&#x200F;" version="2.0&#x2028;Fake&#x2029;" fw="fw/c.bin"/>
</firmwares>
XML
check "firmware list escapes control characters" "Dalvi V+\r\nFake v6.6\thttps://evil.example/x.bin\nDalvi V+ v1.4	${base}escapes/fw/a.bin
C1\u0085CSI\u009B31m\\\\ v1.5\x7F	
RLO\u202ELRE\u202ALRI\u2066PDI\u2069ALM\u061CRLM\u200F v2.0\u2028Fake\u2029	${base}escapes/fw/c.bin" "$("$travik" firmware list --server "${base}escapes/")"

# Why a list was refused follows "Error connecting to server".
mkdir -p www/doctype www/stylesheet www/latin1
printf '<!DOCTYPE firmwares>\n<firmwares><firmware pid="170" fw="a.bin"/></firmwares>\n' > www/doctype/firmware.xml
printf '<?xml version="1.0"?>\n<?xml-stylesheet href="a.xsl"?>\n<firmwares/>\n' > www/stylesheet/firmware.xml
printf '<firmwares><firmware pid="170" name="Dalvi V+ \xe9" fw="a.bin"/></firmwares>\n' > www/latin1/firmware.xml
check "the reason for a refused list: document type" \
    "travik: ${base}doctype/: Error connecting to server: Not a plain XML document: a document type or markup declaration, which is not accepted (at byte 0)" \
    "$("$travik" firmware list --server "${base}doctype/" 2>&1)"
check "the reason for a refused list: style sheet" \
    "travik: ${base}stylesheet/: Error connecting to server: Not a plain XML document: a processing instruction, which is not accepted (at byte 22)" \
    "$("$travik" firmware list --server "${base}stylesheet/" 2>&1)"
check "the reason for a refused list: Latin-1" \
    "travik: ${base}latin1/: Error connecting to server: Not a plain XML document: text that is not UTF-8 (at byte 46)" \
    "$("$travik" firmware list --server "${base}latin1/" 2>&1)"
check "a refused list: status" "1" "$(status "$travik" firmware list --server "${base}doctype/")"
kill "$server" 2>/dev/null; wait "$server" 2>/dev/null

# Once the server is gone, the connection is refused; an address that is none
# the transfer can ask is a usage error, not a server that is unavailable.
check "a refused connection" "travik: $base: The firmware server is currently unavailable.
travik: No connection to the server (connection refused)" "$("$travik" firmware list --server "$base" 2>&1)"
check "a refused connection: status" "1" "$(status "$travik" firmware list --server "$base")"
for server_address in "ftp://127.0.0.1/" "not a url" "http://" "file:///etc/" "https://mirror.example.org/fw?x="; do
    check "--server $server_address: status" "2" "$(status "$travik" firmware list --server "$server_address")"
    check "--server $server_address: download status" "2" "$(status "$travik" firmware download --server "$server_address" -o out.bin)"
    check "--server $server_address: upgrade status" "2" "$(status "$travik" firmware upgrade --latest --server "$server_address" --simulate)"
    check "--server $server_address: the reason" \
        "travik: --server needs an http:// or https:// address of the firmware server's folder (such as https://mirror.example.org/zorvane/), not \"$server_address\"" \
        "$("$travik" firmware list --server "$server_address" 2>&1)"
done

# usage errors
check "no command" "2" "$(status "$travik")"
check "unknown command" "2" "$(status "$travik" frobnicate)"
check "bad mode" "2" "$(status "$travik" factory 5)"
check "0 is no mode" "2" "$(status "$travik" factory 0)"
check "send needs a port or --simulate" "2" "$(status "$travik" send 1)"
check "help" "0" "$(status "$travik" --help)"
# Without a MIDI service (no ALSA sequencer to open) ports fails with the reason.
if python3 -c 'open("/dev/snd/seq", "r+b")' 2>/dev/null; then midi_service=yes; else midi_service=no; fi
if [ "$midi_service" = yes ]; then
    check "ports" "0" "$(status "$travik" ports)"
else
    check "ports without a MIDI service" "1|travik: no MIDI service: " \
        "$("$travik" ports >ports.out 2>ports.err; echo "$?|$(head -c 25 ports.err)")"
    check "ports without a MIDI service lists nothing" "" "$(cat ports.out)"
    # The upload names the missing service too, as ports, send and monitor do,
    # not a port it could not open or a device not in its upgrade mode.
    for port in "--port=Dalvi V+" "--port=Zorvane firmware upgrade" ""; do
        check "firmware upgrade ${port:-without --port} without a MIDI service" "1|travik: no MIDI service: " \
            "$("$travik" firmware upgrade fw.bin ${port:+"$port"} >/dev/null 2>upgrade.err; echo "$?|$(head -c 25 upgrade.err)")"
    done
fi
check "ports of the simulated bus: status" "0" "$(TRAVIK_MIDI=simulated status "$travik" ports)"
# A value that names no MIDI is refused, not taken in silence for the system's
# service, and the message says what would be taken.
for command in "ports" "send 1 --port=Dalvi" "monitor" "firmware upgrade fw.bin --port=Dalvi"; do
    # shellcheck disable=SC2086
    check "TRAVIK_MIDI=bogus: $command" "2|travik: TRAVIK_MIDI is \"bogus\": expected \"simulated\" (a simulated Dalvi V+ on a virtual MIDI bus) or \"system\" (the system's MIDI service, as when it is not set)|" \
        "$(TRAVIK_MIDI=bogus timeout 20 "$travik" $command >out.txt 2>err.txt </dev/null; echo "$?|$(head -1 err.txt)|$(cat out.txt)")"
done
check "TRAVIK_MIDI=system is the system's service" "$(status "$travik" ports)" "$(TRAVIK_MIDI=' System ' status "$travik" ports)"

# ------------------------------------------------------------------------------
# What loading does not take as it stands is said: check warns (and still says
# OK), the other commands warn on standard error and send the fixed code.
"$travik" factory Mackie -o mackie.travik
sed 's/type="note" chan="1" value="40"/type="cc" chan="3" value="20"/' mackie.travik > mackie-cc.travik
check "check warns about a fixed control asked for another code" \
    "warning: control 1: cc, channel 3, value 20 not taken, the Mackie mode's buttons are fixed (note, channel 1, value 40)
OK" "$("$travik" check mackie-cc.travik)"
# It loads, but not as it stands: the status says so (3), not only the text.
check "such a file still checks out, with warnings" "3" "$(status "$travik" check mackie-cc.travik)"
check "a map with nothing to warn about: status 0" "0" "$(status "$travik" check mackie.travik)"
# The same rule in the Pro Tools mode: a button's HUI function is fixed. Button 1
# edited from "Pan" (0) to "Memory Location" (5) once checked as plain OK, and
# loaded with that function on two buttons.
"$travik" factory "Pro Tools" -o hui.travik
sed 's/id="1" kind="button" type="cc" chan="1" value="0"/id="1" kind="button" type="cc" chan="1" value="5"/' hui.travik > hui-5.travik
check "check warns about a Pro Tools button asked for another function" \
    "3|warning: control 1: cc, channel 1, value 5 not taken, the Pro Tools mode's buttons are fixed (cc, channel 1, value 0)
OK|" "$("$travik" check hui-5.travik >out.txt 2>err.txt; echo "$?|$(cat out.txt)|$(cat err.txt)")"
check "bytes sends the Pro Tools button's own function" "$("$travik" bytes 3)" "$("$travik" bytes hui-5.travik 2>/dev/null)"
check "show names the Pro Tools button's own function" "1   0    cc     1     0      Pan                         0B 42" \
    "$("$travik" show hui-5.travik 2>/dev/null | sed -n 3p)"
check "bytes sends the fixed code" "$("$travik" bytes 1)" "$("$travik" bytes mackie-cc.travik 2>/dev/null)"
check "bytes warns on standard error" \
    "warning: control 1: cc, channel 3, value 20 not taken, the Mackie mode's buttons are fixed (note, channel 1, value 40)" \
    "$("$travik" bytes mackie-cc.travik 2>&1 >/dev/null)"
check "show shows the fixed code" "1   0    note   1     40     E(2)                        90 28" \
    "$("$travik" show mackie-cc.travik 2>/dev/null | sed -n 3p)"
sed 's/mode="Mackie" name="MCP"/mode="user defined" name="User Defined (MCP)"/' mackie.travik > lookalike.travik
check "check warns about a mode that names no mode" \
    "warning: the \"mode\" \"user defined\" names no mode, so the map is read as Mackie (the mode is spelt \"User Defined\")
OK" "$("$travik" check lookalike.travik)"

# Saving respects the target: a folder or a read-only file fails and is left as
# it was; a file keeps its permissions; a link is written through.
mkdir folder.travik
check "-o onto an empty folder fails" "1" "$(status "$travik" factory 1 -o folder.travik)"
check "-o onto a folder says so, and why" "travik: folder.travik: Failed to write mapping file (it is a folder)" "$("$travik" factory 1 -o folder.travik 2>&1)"
check "-o onto /dev/full says why" "1|travik: /dev/full: Failed to write mapping file (it is not a regular file)" \
    "$("$travik" factory 1 -o /dev/full 2>err.txt; echo "$?|$(cat err.txt)")"
check "-o into a missing folder says why" "travik: no/such/x.travik: Failed to write mapping file (the folder does not exist)" \
    "$("$travik" factory 1 -o no/such/x.travik 2>&1)"
check "the folder is still there" "yes" "$([ -d folder.travik ] && echo yes)"
echo "old content" > read-only.travik
chmod 444 read-only.travik
check "-o onto a read-only file fails" "1" "$(status "$travik" factory 1 -o read-only.travik)"
check "-o onto a read-only file says why" "travik: read-only.travik: Failed to write mapping file (the file is read-only)" \
    "$("$travik" factory 1 -o read-only.travik 2>&1)"
check "the read-only file is as it was" "old content" "$(cat read-only.travik)"
echo "old content" > private.travik
chmod 600 private.travik
"$travik" factory 1 -o private.travik
check "-o keeps the file's permissions" "600" "$(stat -c %a private.travik)"
check "-o wrote the map" "$(cat mackie.travik)" "$(cat private.travik)"
mkdir maps
echo "old content" > maps/real.travik
ln -s maps/real.travik link.travik
"$travik" factory 1 -o link.travik
check "-o keeps a symbolic link" "yes" "$([ -L link.travik ] && echo yes)"
check "-o writes through the link" "$(cat mackie.travik)" "$(cat maps/real.travik)"
check "nothing left beside the target" "real.travik" "$(ls -A maps)"

# Anything that is not a regular file is refused at once.
mkfifo fifo.travik
check "check refuses a FIFO at once" "|travik: fifo.travik: Could not load mapping data (the file is a FIFO (a pipe), not a regular file)" \
    "$(timeout 10 "$travik" check fifo.travik 2>err.txt)|$(cat err.txt)"
check "check of a FIFO fails" "1" "$(status timeout 10 "$travik" check fifo.travik)"
check "bytes refuses a FIFO at once" "travik: fifo.travik: Could not load mapping data (the file is a FIFO (a pipe), not a regular file)" "$(timeout 10 "$travik" bytes fifo.travik 2>&1)"
check "show refuses a FIFO at once" "1" "$(status timeout 10 "$travik" show fifo.travik)"

# Files that any XML tool reads but the program refuses say why.
{ printf '<!DOCTYPE map>\r\n'; tail -n +3 mackie.travik; } > doctype.travik
check "a document type is named" "1||travik: doctype.travik: Could not load mapping data (the file is not a map file: a document type or markup declaration, which is not accepted (at byte 0))" \
    "$("$travik" check doctype.travik >out.txt 2>err.txt; echo "$?|$(cat out.txt)|$(cat err.txt)")"
iconv -f UTF-8 -t UTF-16 mackie.travik > utf16.travik
check "UTF-16 is named" "travik: utf16.travik: Could not load mapping data (the file is not a map file: text in UTF-16, which is not accepted (only UTF-8 is))" \
    "$("$travik" check utf16.travik 2>&1)"

# Output that cannot be written is a failure.
for command in "factory Mackie" "bytes 1" "show Logic" "check ud.travik"; do
    # shellcheck disable=SC2086
    check "$command > /dev/full fails" "1" "$("$travik" $command >/dev/full 2>&1; echo $?)"
    # shellcheck disable=SC2086
    check "$command > /dev/full says so" "travik: could not write to standard output" \
        "$("$travik" $command 2>&1 >/dev/full | cut -d: -f1-2)"
done

# A port that matches nothing: the ports there are, the Dalvi ones first; the
# system's MIDI library does not print on the terminal.
check "send to a near miss fails" "1" "$(status env TRAVIK_MIDI=simulated "$travik" send 1 --port "Dalvi")"
check "send lists the ports after the failure" "travik: Dalvi: device does not exist
The MIDI output ports are:
  Dalvi V+" "$(TRAVIK_MIDI=simulated "$travik" send 1 --port "Dalvi" 2>&1 >/dev/null)"
check "send to the simulated port" "Done!" "$(TRAVIK_MIDI=simulated "$travik" send 1 --port "Dalvi V+")"
check "ports of the simulated bus" "Dalvi V+" "$(TRAVIK_MIDI=simulated "$travik" ports 2>&1)"
ports_out="$("$travik" ports 2>ports.err)"
check "no ALSA lines on the terminal" "0" "$(grep -c 'ALSA lib' ports.err)"
check "ports says why it lists nothing" "yes" "$([ -n "$ports_out" ] || [ -s ports.err ] && echo yes)"
"$travik" send 1 --port "No Such Port" 2>send.err
check "send prints no ALSA lines" "0" "$(grep -c 'ALSA lib' send.err)"
check "send says what there is after the failure" "2" "$(wc -l < send.err)"

# ------------------------------------------------------------------------------
# Usage: --help and --version for every command, on standard output, status 0.

# outcome COMMAND...: "STATUS|first line of standard error"
outcome() { "$@" >/dev/null 2>outcome.err; echo "$?|$(head -1 outcome.err)"; }

version_line="$("$travik" --version)"
check "--version names the version" "yes" "$([[ $version_line =~ ^travik\ [0-9]+\.[0-9]+$ ]] && echo yes)"
check "--help is the overview" "$("$travik" --help)" "$("$travik" help)"
check "-h is --help" "$("$travik" --help)" "$("$travik" -h)"
commands="$("$travik" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' | sort -u | tr '\n' ' ')"
check "the overview lists every command" "bytes check diff factory firmware help monitor ports recognise send set show " "$commands"
for command in $commands "firmware list" "firmware upgrade" "firmware download"; do
    # shellcheck disable=SC2086
    help="$("$travik" help $command 2>help.err)"
    check "help $command: status" "0" "$?"
    check "help $command: nothing on standard error" "" "$(cat help.err)"
    check "help $command: its usage" "usage: travik $command" "$(head -1 <<<"$help" | cut -c1-$((14 + ${#command})))"
    for option in --help -h; do
        # shellcheck disable=SC2086
        check "$command $option is help $command" "$help" "$("$travik" $command $option 2>&1)"
        # shellcheck disable=SC2086
        check "$command $option: status" "0" "$(status "$travik" $command $option)"
    done
    # shellcheck disable=SC2086
    check "$command --version" "$version_line" "$("$travik" $command --version 2>&1)"
    # shellcheck disable=SC2086
    check "$command --version: status" "0" "$(status "$travik" $command --version)"
done
check "firmware --help covers list, upgrade and download" "$("$travik" help firmware list)

$("$travik" help firmware upgrade)

$("$travik" help firmware download)" "$("$travik" firmware --help)"
check "--help wins over bad arguments" "$("$travik" help set)" "$("$travik" set nosuch.travik 99 --help)"
check "help of no command" "2|travik: no such command: frobnicate (try travik --help)" "$(outcome "$travik" help frobnicate)"
check "after --, --help is an operand" "2000 Unknown" "$("$travik" recognise -- --help)"

# The faults these fixed.
check "factory --help is factory's usage, not \"not a mode\"" "0|usage: travik factory MODE [-o FILE]" \
    "$(status "$travik" factory --help)|$("$travik" factory --help 2>&1 | head -1)"
check "recognise --help is recognise's usage, not \"2000 Unknown\"" "usage: travik recognise NAME" \
    "$("$travik" recognise --help 2>&1 | head -1)"

# ------------------------------------------------------------------------------
# The exit status, the same for every command: 0 success, 1 the operation failed,
# 2 a usage error; a failure names the file or port after "travik: ".
"$travik" factory "User Defined" -o ud.travik
cp ud.travik ud-copy.travik
mkdir -p folder
statuses=(
    # status|command line (eval'd)|the start of the first line of standard error
    # ("" for none, "?" for any: ports says why it lists nothing)
    "0|factory 1|"
    "0|bytes ud.travik|"
    "0|show 4|"
    "0|show ud.travik --format tsv|"
    "0|check ud.travik|"
    "0|set ud-copy.travik 1 note 1 40|"
    "0|diff ud.travik 4|"
    "$([ "$midi_service" = yes ] && echo 0 || echo 1)|ports|?"
    "0|send ud.travik --simulate|"
    "0|recognise 'Dalvi V+'|"
    "0|help show|"
    # a file that is not there, or is a folder, is status 1 for every command
    "1|bytes nosuch.travik|travik: nosuch.travik: no such file, and not a mode"
    "1|show nosuch.travik|travik: nosuch.travik: no such file, and not a mode"
    "1|show folder|travik: folder: is a folder, not a file"
    "1|check nosuch.travik|travik: nosuch.travik: no such file"
    "1|check folder|travik: folder: is a folder, not a file"
    "1|send nosuch.travik --simulate|travik: nosuch.travik: no such file, and not a mode"
    "1|set nosuch.travik 1 note 1 1|travik: nosuch.travik: no such file"
    "1|diff ud.travik nosuch.travik|travik: nosuch.travik: no such file, and not a mode"
    "1|diff nosuch.travik ud.travik|travik: nosuch.travik: no such file, and not a mode"
    "1|firmware upgrade nosuch.bin --simulate|travik: nosuch.bin: no such file"
    # the operation failed
    "1|check bad.travik|"
    "1|bytes bad.travik|travik: bad.travik: Could not load mapping data"
    "1|factory 1 -o folder|travik: folder: Failed to write mapping file"
    "1|set ud-copy.travik 1 note 17 1|travik: ud-copy.travik: channel 17"
    "1|diff 1 4|"
    "1|send 1 --port 'No Such Port'|travik: No Such Port: device does not exist"
    "1|firmware upgrade small.bin --simulate|travik: small.bin: Wrong file"
    # usage errors
    "2||travik: no command given"
    "2|frobnicate|travik: unknown command: frobnicate"
    "2|--frobnicate|travik: unknown option: --frobnicate"
    "2|factory|travik: factory needs more arguments"
    "2|factory 5|travik: no mode 5: modes are numbered 1 to 4"
    "2|factory 0|travik: no mode 0: modes are numbered 1 to 4"
    "2|bytes 0|travik: no mode 0: modes are numbered 1 to 4"
    "2|show 0|travik: no mode 0: modes are numbered 1 to 4"
    "2|diff 0 ud.travik|travik: no mode 0: modes are numbered 1 to 4"
    "2|send 0 --simulate|travik: no mode 0: modes are numbered 1 to 4"
    "2|factory nomode|travik: not a mode: nomode"
    "2|factory 1 extra|travik: too many arguments for factory: extra"
    "2|factory 1 -o|travik: -o needs a value"
    "2|factory 1 --simulate|travik: unknown option for factory: --simulate"
    "2|bytes|travik: bytes needs more arguments"
    "2|show 1 --format csv|travik: --format is text or tsv"
    "2|show 1 --format tsv --format tsv|travik: --format is given twice"
    "2|check|travik: check needs more arguments"
    "2|check a b|travik: too many arguments for check: b"
    "2|set ud-copy.travik 1 note 1|travik: set needs more arguments"
    "2|set ud-copy.travik x note 1 1|travik: ID must be a whole number"
    "2|set ud-copy.travik 1 note one 1|travik: CHANNEL must be a whole number"
    "2|set ud-copy.travik 1 note 1 1.5|travik: VALUE must be a whole number"
    "2|diff ud.travik|travik: diff needs more arguments"
    "2|ports extra|travik: too many arguments for ports: extra"
    "2|send 1|travik: send needs either --port NAME or --simulate"
    "2|send 1 --simulate --port X|travik: send needs either --port NAME or --simulate"
    "2|recognise|travik: recognise needs more arguments"
    "2|firmware|travik: firmware needs list, upgrade or download"
    "2|firmware frobnicate|travik: unknown firmware command: frobnicate"
    "2|firmware download -o -|travik: firmware download does not write the image to standard output (-o -)"
    "2|firmware list --pid x|travik: --pid needs a product id"
    "2|firmware upgrade fw.bin --simulate --port X|travik: firmware upgrade takes --port NAME or --simulate, not both"
    "2|firmware upgrade fw.bin --simulate --pid 999999|travik: --pid 999999 is not a Zorvane product"
    "2|firmware upgrade fw.bin --simulate --pid 182|travik: --pid 182 is not a Zorvane product"
    "2|firmware upgrade fw.bin --port X --pid 2000|travik: --pid 2000 is not a Zorvane product"
    "2|help frobnicate|travik: no such command: frobnicate"
)
for row in "${statuses[@]}"; do
    IFS='|' read -r expected line message <<<"$row"
    eval "set -- $line"
    result="$(outcome "$travik" "$@")"
    check "status of travik $line" "$expected" "${result%%|*}"
    first="${result#*|}"
    [ "$message" = "?" ] && continue
    check "standard error of travik $line" "$message" "${first:0:${#message}}"
    [ -n "$message" ] || check "nothing on standard error for travik $line" "" "$first"
done
check "a usage error shows the command's usage" "usage: travik factory MODE [-o FILE]" \
    "$("$travik" factory 2>&1 | sed -n 2p)"
if [ "$(id -u)" != 0 ]; then
    echo "secret" > unreadable.travik && chmod 000 unreadable.travik
    for command in "check" "show" "bytes"; do
        check "$command of an unreadable file" "1|travik: unreadable.travik: may not be read (permission denied)" \
            "$(outcome "$travik" $command unreadable.travik)"
    done
fi
# The fault this fixed: a missing file was status 2 for show, but 1 for check.
check "show of a missing file is status 1, as for check" "1 1" \
    "$(status "$travik" show nosuch.travik) $(status "$travik" check nosuch.travik)"

# ------------------------------------------------------------------------------
# -o - is standard output, for factory and set; no file named "-" appears.
check "factory -o - is standard output" "$("$travik" factory 4)" "$("$travik" factory 4 -o -)"
check "factory -o - makes no file named -" "no" "$([ -e ./- ] && echo yes || echo no)"
cp ud.travik before.travik
check "set -o - prints the changed map" '    <control id="9" kind="button" type="cc" chan="10" value="7"/>' \
    "$("$travik" set ud.travik 9 cc 10 7 -o - | grep 'id="9"' | tr -d '\r')"
check "set -o - leaves the file as it was" "$(md5sum < before.travik)" "$(md5sum < ud.travik)"
check "set -o - makes no file named -" "no" "$([ -e ./- ] && echo yes || echo no)"

# ------------------------------------------------------------------------------
# set: one control of a User Defined map file, through the map's own operation.
cp ud.travik set.travik
"$travik" set set.travik 9 cc 10 7
check "set writes the file in place" '    <control id="9" kind="button" type="cc" chan="10" value="7"/>' \
    "$(grep 'id="9"' set.travik | tr -d '\r')"
check "set changes nothing else" "1" "$(diff <(tr -d '\r' < ud.travik) <(tr -d '\r' < set.travik) | grep -c '^>')"
check "the changed file is a proper map" "OK" "$("$travik" check set.travik)"
check "the device gets the new code" "9	40	cc	10	7	Volume*(GM)	B9 07" "$("$travik" show set.travik --format tsv | sed -n 10p)"
check "set writes the file format byte for byte" "$("$travik" set ud.travik 9 cc 10 7 -o -)" "$(cat set.travik)"
"$travik" set set.travik 50 pitch 16 127 -o other.travik
check "set -o OUT writes OUT" "control 50: note, channel 1, value 73 -> pitch, channel 16, value 127" \
    "$("$travik" diff set.travik other.travik)"
check "set -o OUT leaves FILE" '    <control id="50" kind="button" type="note" chan="1" value="73"/>' \
    "$(grep 'id="50"' set.travik | tr -d '\r')"
"$travik" factory Mackie -o mackie.travik
"$travik" factory Logic -o logic.travik
"$travik" factory "Pro Tools" -o pt.travik
refusals=(
    # file|id type chan value|the refusal
    "mackie.travik|1 note 1 40|the Mackie mode's buttons are fixed: only a User Defined map can be changed"
    "logic.travik|1 note 1 40|the Logic mode's buttons are fixed: only a User Defined map can be changed"
    "pt.travik|1 cc 1 0|the Pro Tools mode's buttons are fixed: only a User Defined map can be changed"
    "set.travik|0 note 1 40|there is no control 0 (the controls are 1 to 50)"
    "set.travik|51 note 1 40|there is no control 51 (the controls are 1 to 50)"
    "set.travik|1 CCC 1 40|\"CCC\" is not a message type (note, cc or pitch)"
    "set.travik|1 sysex 1 40|\"sysex\" is not a message type (note, cc or pitch)"
    "set.travik|1 note 0 40|channel 0 is out of range (1 to 16)"
    "set.travik|1 note 17 40|channel 17 is out of range (1 to 16)"
    "set.travik|1 note 1 128|value 128 is out of range (0 to 127)"
    "set.travik|1 note 1 -1|value -1 is out of range (0 to 127)"
)
for row in "${refusals[@]}"; do
    IFS='|' read -r file arguments refusal <<<"$row"
    before="$(md5sum < "$file")"
    # shellcheck disable=SC2086
    check "set $file $arguments is refused" "1|travik: $file: $refusal" "$(outcome "$travik" set "$file" $arguments)"
    check "set $file $arguments leaves the file" "$before" "$(md5sum < "$file")"
    # shellcheck disable=SC2086
    check "set $file $arguments -o writes nothing" "no" \
        "$("$travik" set "$file" $arguments -o refused.travik 2>/dev/null; [ -e refused.travik ] && echo yes || echo no)"
done
check "set of a file that does not load" "1|travik: broken.travik: Could not load mapping data (the file is not a map file: unclosed token (at byte 0))" \
    "$(outcome "$travik" set broken.travik 1 note 1 1)"

# ------------------------------------------------------------------------------
# diff: the controls that differ, one a line; 0 when equal, 1 when they differ.
check "diff of equal maps prints nothing" "|0" "$("$travik" diff ud.travik 4; echo "|$?")"
check "diff of a file and the same map of its mode" "0" "$(status "$travik" diff 1 mackie.travik)"
"$travik" set ud.travik 1 pitch 2 0 -o two.travik
"$travik" set two.travik 12 cc 1 64
check "diff names each control that differs" "control 1: note, channel 1, value 40 -> pitch, channel 2, value 0
control 12: note, channel 1, value 43 -> cc, channel 1, value 64" "$("$travik" diff ud.travik two.travik)"
check "diff of maps that differ: status" "1" "$(status "$travik" diff ud.travik two.travik)"
check "diff the other way round" "control 1: pitch, channel 2, value 0 -> note, channel 1, value 40
control 12: cc, channel 1, value 64 -> note, channel 1, value 43" "$("$travik" diff two.travik ud.travik)"
check "diff names a different mode" "mode: Mackie -> User Defined" "$("$travik" diff mackie.travik ud.travik)"
check "diff of a map that does not load prints nothing" "" "$("$travik" diff ud.travik broken.travik 2>/dev/null)"
check "diff names the file it warns about" \
    "warning: mackie-cc.travik: control 1: cc, channel 3, value 20 not taken, the Mackie mode's buttons are fixed (note, channel 1, value 40)" \
    "$("$travik" diff mackie.travik mackie-cc.travik 2>&1 >/dev/null)"

# ------------------------------------------------------------------------------
# show --format tsv: a header, then one row per control, seven fields separated
# by tabs; names keep their blanks.
"$travik" show Logic --format tsv > logic.tsv
check "tsv header" "id	aid	type	chan	value	name	bytes" "$(head -1 logic.tsv)"
check "tsv rows" "51" "$(wc -l < logic.tsv)"
check "tsv: seven fields on every row" "7" "$(awk -F'\t' '{ print NF }' logic.tsv | sort -u)"
check "tsv keeps the blank in a name" "Pan/ Surround" "$(awk -F'\t' '$5 == 42 { print $6 }' logic.tsv)"
check "tsv says what the text format says" \
    "$("$travik" show Logic | tail -n +3 | awk '{ print $1, $2, $3, $4, $5 }')" \
    "$(tail -n +2 logic.tsv | awk -F'\t' '{ print $1, $2, $3, $4, $5 }')"
check "--format text is the default" "$("$travik" show Logic)" "$("$travik" show Logic --format=text)"

# ------------------------------------------------------------------------------
# The upload's progress: a bar on a terminal, one line per phase elsewhere.
"$travik" firmware upgrade fw.bin --simulate 2>progress.err >/dev/null
check "a redirected progress has no carriage returns" "0" "$(grep -c $'\r' progress.err)"
check "a redirected progress is one line per phase" "Connecting...
Erasing...
Installing...
Resetting..." "$(cat progress.err)"
if command -v script >/dev/null 2>&1; then
    script -qec "'$travik' firmware upgrade fw.bin --simulate" /dev/null > terminal.out
    check "a terminal gets the bar" "yes" "$(grep -q $'\r\\[#*' terminal.out && grep -q '100% Resetting' terminal.out && echo yes)"
fi
# In a terminal of 40 columns every redraw of the bar stays on its one line: a
# line as wide as the terminal, or wider, wraps, and the carriage return then
# only goes back to the start of the wrapped part (each update once started a
# new line). A small emulation of the terminal counts the rows the bar takes.
head -c 20000 /dev/urandom > fw-20k.bin
narrow="$(python3 - "$travik" fw-20k.bin 40 <<'PY'
import fcntl, os, pty, struct, subprocess, sys, termios
travik, image, columns = sys.argv[1], sys.argv[2], int(sys.argv[3])
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
env = {k: v for k, v in os.environ.items() if k != "COLUMNS"}
child = subprocess.Popen([travik, "firmware", "upgrade", image, "--simulate"], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=slave, env=env)
os.close(slave)
shown = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
child.wait()
row = col = redraws = widest = 0
for byte in shown.decode("utf-8", "replace"):
    if byte == "\r":
        redraws += 1
        col = 0
    elif byte == "\n":
        row += 1
        col = 0
    else:
        if col == columns:  # the terminal wraps before the next character
            row += 1
            col = 0
        col += 1
        widest = max(widest, col)
# The rows written on: one for the bar, whose line the final line break ends.
print(f"status {child.returncode}, rows {row + (col > 0)}, redraws {'many' if redraws > 10 else redraws}, "
      f"widest {'fits' if widest < columns else widest}, done {'yes' if '100%' in shown.decode() else 'no'}")
PY
)"
check "a 40-column terminal: the bar is redrawn on one line that fits" \
    "status 0, rows 1, redraws many, widest fits, done yes" "$narrow"

# ------------------------------------------------------------------------------
# Every example of the README's command-line section runs as written, with the
# built travik on the PATH, except those that need a device or the internet.
mkdir readme && cd readme || exit 1
sed -n '/^## The command-line tool/,/^## /p' "$readme" | sed -n '/^```sh$/,/^```$/p' | grep -v '^```' > examples.sh
check "the README has command-line examples" "yes" "$([ "$(grep -c '^travik ' examples.sh)" -ge 8 ] && echo yes)"
while IFS= read -r example; do
    case "$example" in
        ""|"#"*|*"(needs "*) continue ;;
    esac
    PATH="$(dirname "$travik"):$PATH" bash -c "$example" >example.out 2>example.err
    result=$?
    check "README: $example" "runs" \
        "$([ $result -ne 2 ] && ! grep -q '^travik: ' example.err && { [ $result -eq 0 ] || [ ! -s example.err ]; } && echo runs || echo "status $result: $(cat example.err)")"
done < examples.sh
cd "$work" || exit 1

# Nothing is left in the temporary folder, even by a run that is killed.
mkdir tmp
for command in "bytes 4" "show Logic" "check ud.travik" "send ud.travik --simulate" "factory 1"; do
    # shellcheck disable=SC2086
    TMPDIR="$work/tmp" "$travik" $command >/dev/null 2>&1
done
check "no temporary folder after a run" "" "$(ls -A tmp)"
mkfifo blocks.travik
for signal in TERM INT; do
    TMPDIR="$work/tmp" timeout -s "$signal" 2 "$travik" bytes blocks.travik >/dev/null 2>&1
done
# Starts travik in the background and returns once travik runs: a signal should
# reach travik, not the copy of this shell that is about to become it.
start_travik() {
    TMPDIR="$work/tmp" "$travik" "$@" >/dev/null 2>&1 &
    pid=$!
    wait_poll=0.005 wait_until 1 "travik to run" travik_runs || true
}
travik_runs() { [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$travik" ]; }
for _ in $(seq 20); do
    start_travik send ud.travik --simulate
    sleep "0.0$((RANDOM % 5))"
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
for signal in TERM INT; do
    start_travik firmware upgrade fw.bin --simulate
    sleep 0.3
    kill -"$signal" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
check "no temporary folder after killed runs" "" "$(ls -A tmp)"
check "the temporary folder itself is still there" "yes" "$([ -d tmp ] && echo yes)"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all travik checks passed"
