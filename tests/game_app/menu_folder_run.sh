#!/bin/sh
# A copy of the game beside a menu folder that is missing, is a file, or is a
# folder without pages, or whose menu module can't load (a damaged library
# it needs, as when no memory is left to map one), started in fresh per-user
# folders with the controls chooser due or already passed. Each run must say
# on standard error that the menus couldn't start and why, and end by itself
# with status 1. Its message
# box, on an X server that has the fonts for one, is closed here as its close
# button would close it; the runs have an X server of their own, so that no
# other program's box is closed.
# Usage: menu_folder_run.sh GAME_EXECUTABLE WORK_FOLDER PYTHON
set -u
game=$1
work=$2
python=$3
here=$(dirname "$0")
. "$here/game_run_lib.sh"
bin=$(dirname "$game")
failed=0
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "menu folder run: passed (no Xvfb: skipped)"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work"
if ! own_xvfb "$work"; then
  echo "menu folder run: failed"
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY

# run NAME SETTINGS FOLDER_KIND REASON: REASON ends the expected line.
run() {
  name=$1
  settings=$2
  kind=$3
  reason=$4
  home="$work/$name"
  fresh_home "$home" "$settings"
  # The menus start only in a window that shows.
  unset ZTP_HIDDEN
  copy="$home/game"
  mkdir -p "$copy"
  # The program finds its files beside itself.
  ln "$game" "$copy/ztp" 2>/dev/null || cp "$game" "$copy/ztp"
  for part in data images sounds libztp_webmenu_gtk.so; do
    [ -e "$bin/$part" ] && ln -s "$bin/$part" "$copy/$part"
  done
  libraries=""
  line="WebMenu: The game's menus couldn't start: the menu folder $copy/WebMenu/ $reason"
  case "$kind" in
    missing) ;;
    file) printf 'not a folder\n' > "$copy/WebMenu" ;;
    empty) mkdir -p "$copy/WebMenu/css" && printf 'p{}\n' > "$copy/WebMenu/css/stray.css" ;;
    module)
      ln -s "$bin/WebMenu" "$copy/WebMenu"
      libraries="$home/libs"
      mkdir -p "$libraries"
      printf 'not a library\n' > "$libraries/libwebkit2gtk-4.1.so.0"
      line="WebMenu: The game's menus couldn't start: the menu view's module (libztp_webmenu_gtk.so) $reason"
      ;;
  esac
  "$python" "$here/close_message_box.py" 120 > "$home/box.txt" 2>/dev/null &
  closer=$!
  LD_LIBRARY_PATH="$libraries" ZTP_NOAUDIO=1 LP_NUM_THREADS=0 timeout 120 "$copy/ztp" > "$home/out.txt" 2>&1
  status=$?
  # A run that showed no box leaves the closer waiting: it is ours to end.
  kill "$closer" 2>/dev/null
  wait "$closer" 2>/dev/null
  echo "$name: status $status"
  cat "$home/box.txt"
  problem=""
  [ "$status" -eq 1 ] || problem="$problem status $status, not 1;"
  # The loader's own reason (its text varies) follows the module's.
  whole=-x
  [ "$kind" = module ] && whole=""
  grep -q $whole -F "$line" "$home/out.txt" || problem="$problem no line [$line];"
  if [ -n "$problem" ]; then
    echo "$name:$problem"
    tail -n 20 "$home/out.txt"
    failed=1
  fi
}

run missing-fresh '' missing "is missing"
run missing-chosen 'Controls.Pick=false\n' missing "is missing"
run file-fresh '' file "is not a folder"
run pageless-chosen 'Controls.Pick=false\n' empty "has no start page (index.html) that can be read"
run module-chosen 'Controls.Pick=false\n' module "did not load: "

kill -TERM "$xvfb"
wait "$xvfb" 2>/dev/null
if [ "$failed" -ne 0 ]; then
  echo "menu folder run: failed"
  exit 1
fi
echo "menu folder run: passed"
