#!/usr/bin/env bash
# The game's sound on a desktop whose sound server is PipeWire: the game plays through
# ALSA's default device as the machine's own ALSA configuration sets it, which PipeWire's
# ALSA plugin (pipewire-alsa) points at the server. First, with that plugin and no server
# to reach, the game starts without sound, plays a piece until it lands (its landing
# sound has nowhere to go) and quits with status 0. Then a PipeWire server of the test's
# own (pipewire, wireplumber and pipewire-pulse in a D-Bus session of its own, with its
# own XDG_RUNTIME_DIR) gets a null sink, whose monitor parec records: silence before the
# game starts; then the game's stream (the game's process, a client of PipeWire's ALSA
# plugin) on that sink and its menu music in the recording; silence again once the game
# has quit.
#
# Usage: pipewire_test.sh GAME_BINARY GAMEGFX_DAT
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The packages conflict with PulseAudio's daemon, so scripts/deps installs them only where
# that is not installed.
if ! dpkg-query -W -f='${Status}' pipewire-alsa 2>/dev/null | grep -q "install ok installed"; then
  if dpkg-query -W -f='${Status}' pulseaudio 2>/dev/null | grep -q "install ok installed"; then
    e2e_skip "PulseAudio's daemon (pulseaudio) is installed, and pipewire-alsa conflicts with it: scripts/deps leaves PipeWire out"
  fi
  e2e_fail "PipeWire's ALSA plugin is missing (scripts/deps installs pipewire-alsa)"
fi
e2e_init "$@"
for tool in dbus-run-session pipewire wireplumber pipewire-pulse pactl parec setsid; do
  command -v "$tool" >/dev/null || e2e_fail "the tool '$tool' is missing (scripts/deps installs it)"
done

SINK=tessora_test
SERVER_PID=""
PAREC_PID=""
stop_sound_server() {
  local status=$?
  trap - ERR
  set +e
  [[ -n $PAREC_PID ]] && kill "$PAREC_PID" 2>/dev/null
  # The server's processes share the session that setsid made: its id is SERVER_PID.
  [[ -n $SERVER_PID ]] && kill -- "-$SERVER_PID" 2>/dev/null
  (exit "$status")
  e2e_cleanup
}
trap stop_sound_server EXIT

# Nothing of the desktop's own sound session may reach the test: the clients find the
# server through XDG_RUNTIME_DIR alone, and read no configuration of the user's.
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PULSE_SERVER PULSE_RUNTIME_PATH PULSE_COOKIE ALSA_CONFIG_PATH
export HOME=$E2E_DIR/home XDG_CONFIG_HOME=$E2E_DIR/home/.config XDG_STATE_HOME=$E2E_DIR/home/.local/state

# The recording: what parec gives, signed 16-bit samples, stereo at 44100 Hz.
E2E_AUDIO=$E2E_DIR/sink.raw
E2E_SAMPLE_TYPE=d2
E2E_SILENCE=0

# wait_recorded BYTES SECONDS: waits until the recording holds at least BYTES bytes.
wait_recorded() {
  e2e_wait_for_quietly "$2" recorded "$1" ||
    e2e_fail "the recording did not reach $1 bytes within $2 s (it has $(e2e_audio_size))"
}

# recorded BYTES: whether the recording holds BYTES bytes; fails once parec has ended.
recorded() {
  (($(e2e_audio_size) >= $1)) && return 0
  kill -0 "$PAREC_PID" 2>/dev/null || e2e_fail "parec has ended (see $E2E_DIR/parec.err)"
  return 1
}

# wait_for WHAT SECONDS COMMAND...: waits until the command succeeds, with the server up.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  if ! e2e_wait_for_quietly "$seconds" server_answers "$what" "$@"; then
    pactl list >"$E2E_DIR/pactl-list.txt" 2>&1 || true
    e2e_fail "no $what within $seconds s (see $E2E_DIR/server.log and pactl-list.txt)"
  fi
}

# server_answers WHAT COMMAND...: whether the command succeeds; fails once the server has ended.
server_answers() {
  local what=$1
  shift
  "$@" >/dev/null 2>&1 && return 0
  kill -0 "$SERVER_PID" 2>/dev/null || e2e_fail "the sound server has ended while waiting for $what (see $E2E_DIR/server.log)"
  return 1
}

# The game's stream: "SINK API" of each sink input whose client is the game's process,
# with the sink it plays into and the client's API ("alsa" for PipeWire's ALSA plugin).
game_stream() {
  { pactl list clients && pactl list sink-inputs; } | awk -v pid="\"$GAME_PID\"" '
    /^Client #/ { kind = "client"; id = substr($2, 2) }
    /^Sink Input #/ { kind = "input" }
    kind == "client" && $1 == "pipewire.sec.pid" { client_pid[id] = $3 }
    kind == "client" && $1 == "client.api" { client_api[id] = $3 }
    kind == "input" && $1 == "Client:" { client = $2 }
    kind == "input" && $1 == "Sink:" && client_pid[client] == pid { print $2, client_api[client]; found = 1 }
    END { exit !found }'
}
has_game_stream() { game_stream >/dev/null; }
has_no_game_stream() { ! game_stream >/dev/null; }
default_sink_is_ours() { [[ $(pactl info | sed -n 's/^Default Sink: //p') == "$SINK" ]]; }

# A well with settled blocks: the piece has landed.
has_settled() { [[ $(e2e_well_map "$1") == *'#'* ]]; }

# ------------------------------------------------ no server: a game without sound
e2e_check "with PipeWire's ALSA plugin and no server to reach, the game starts, plays a piece until it lands and quits"
mkdir -m 700 "$E2E_DIR/no-server"
e2e_start_command "$E2E_WORK" env XDG_RUNTIME_DIR="$E2E_DIR/no-server" "$E2E_BIN"
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu
e2e_hold 1 100
e2e_wait_until "the first frame of the game" 10 e2e_is_play_frame
xdotool keydown Down
e2e_wait_quietly 10 has_settled || { xdotool keyup Down; e2e_fail "the piece did not land within 10 s with Down held ($E2E_LAST_SHOT)"; }
xdotool keyup Down
e2e_ok "the piece landed ($E2E_LAST_SHOT)"
e2e_hold Escape 100
e2e_wait_until "the game-over screen" 15 e2e_is_game_over
e2e_hold n 100
e2e_wait_until "the menu after the game" 10 e2e_is_menu
e2e_hold 4 100
e2e_wait_exit 10

# --------------------------------------------------------------- the sound server
e2e_check "a PipeWire server of the test's own starts, with a null sink that WirePlumber makes the default"
export XDG_RUNTIME_DIR=$E2E_DIR/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# WirePlumber 0.4 (Debian 12) ends at once when its Bluetooth monitor cannot reach logind,
# as in a root without systemd: the test turns Bluetooth off (0.5, of Debian 13, goes on
# without logind and reads no such file).
mkdir -p "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
echo 'bluez_monitor.enabled = false' >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/80-tessora-test.lua"
# The session manager and the PulseAudio server connect to PipeWire's socket: they start
# once it is there (the shell inside waits with lib.sh's own poll).
export WL_POLL
export -f e2e_now_ms wl_now_ms wl_wait e2e_wait_for_quietly
setsid dbus-run-session -- bash -c '
  pipewire &
  socket_or_end() { [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] || ! kill -0 "$1"; }
  e2e_wait_for_quietly 30 socket_or_end $!
  [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] || exit 1
  wireplumber &
  pipewire-pulse &
  wait' >"$E2E_DIR/server.log" 2>&1 &
SERVER_PID=$!
wait_for "PulseAudio server on PipeWire (pactl info)" 30 pactl info
e2e_ok "$(pactl info | sed -n 's/^Server Name: //p')"
pactl load-module module-null-sink sink_name="$SINK" >/dev/null
wait_for "default sink $SINK (WirePlumber)" 30 default_sink_is_ours
sink_index=$(pactl list short sinks | awk -v n="$SINK" '$2 == n { print $1 }')
e2e_ok "the default sink is $SINK, sink $sink_index"

e2e_check "its monitor records silence while the game is not running"
parec -d "$SINK.monitor" --format=s16le --rate=44100 --channels=2 --raw --latency-msec=20 \
  >"$E2E_AUDIO" 2>"$E2E_DIR/parec.err" &
PAREC_PID=$!
wait_recorded $((E2E_AUDIO_RATE / 2)) 15
quiet_to=$(e2e_audio_size)
loud=$(e2e_audio_loud 0 "$quiet_to")
e2e_expect "loud == 0" "$loud samples of sound in the recording before the game started"
e2e_ok "bytes 0 to $quiet_to are silence"

# ------------------------------------------------------- the game on the server
e2e_check "the game, started with the machine's ALSA configuration, plays into the sink: an ALSA stream of tessora"
e2e_start_command "$E2E_WORK" "$E2E_BIN"
GAME_PID=$E2E_GAME_PID
started=$(e2e_audio_size)
e2e_accept_dialog
e2e_wait_until "the main menu" 10 e2e_is_menu
wait_for "stream of the game's process $GAME_PID in pactl list sink-inputs" 10 has_game_stream
read -r stream_sink stream_api < <(game_stream)
{ pactl list clients && pactl list sink-inputs; } >"$E2E_DIR/sink-inputs.txt"
[[ $stream_sink == "$sink_index" ]] || e2e_fail "the game's stream plays into sink $stream_sink, not $SINK ($sink_index); see $E2E_DIR/sink-inputs.txt"
[[ $stream_api == '"alsa"' ]] || e2e_fail "the game's stream came through client API $stream_api, not PipeWire's ALSA plugin; see $E2E_DIR/sink-inputs.txt"
e2e_ok "its stream plays into sink $sink_index, through the client API $stream_api"

e2e_check "the menu music is in the recording"
found=$(e2e_wait_sound "$started" 10) || e2e_fail "no sound recorded after byte $started within 10 s of the game's start"
wait_recorded $((found + E2E_AUDIO_RATE)) 10
loud=$(e2e_audio_loud "$found" $((found + E2E_AUDIO_RATE)))
e2e_expect "loud > 1000" "only $loud samples of sound in the second after the music began"
e2e_ok "sound from byte $found on: $loud samples of sound in its first second"

e2e_check "4 quits; the stream goes, and the sink is silent again"
e2e_hold 4 100
e2e_wait_exit 10
wait_for "end of the game's stream" 10 has_no_game_stream
# The last of the game's sound may still be on its way through the server: the recording
# is checked from a quarter of a second after the stream went.
gone=$(($(e2e_audio_size) + E2E_AUDIO_RATE / 4))
wait_recorded $((gone + E2E_AUDIO_RATE / 2)) 10
loud=$(e2e_audio_loud "$gone" $((gone + E2E_AUDIO_RATE / 2)))
e2e_expect "loud == 0" "$loud samples of sound in the half second after the game's stream ended"
e2e_ok "bytes $gone to $((gone + E2E_AUDIO_RATE / 2)) are silence"
