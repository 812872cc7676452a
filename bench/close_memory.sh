#!/bin/bash
# The program's resident memory started without a project, with a project open (its map's
# tiles loaded) and after the project is closed (Fichiers > Fermer, not saved), run under
# Xvfb as a user runs it:
#   xvfb-run -a -s "-screen 0 1280x900x24" bench/close_memory.sh <program folder> <project.LWM>
# The program folder's Resource/Vexmoria.Ini must hold Fl1Fois=1 and Language=FR. The menu is
# reached by its place on a 1280 x 900 screen.
set -eu
prog=$1
project=$2
export LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8
# A fresh program: its window shown, nothing opened.
"$prog/vexmoria" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 1 300); do
  sleep 0.2
  if xdotool search --onlyvisible --pid $pid >/dev/null 2>&1; then break; fi
done
sleep 2
echo "fresh:  $(grep VmRSS /proc/$pid/status)"
kill $pid
wait $pid 2>/dev/null || true

"$prog/vexmoria" "$project" >/dev/null 2>&1 &
pid=$!
# The open has ended when the caption names a project.
for _ in $(seq 1 600); do
  sleep 0.2
  if xdotool search --name "2003  /" >/dev/null 2>&1; then break; fi
done
sleep 1
echo "open:   $(grep VmRSS /proc/$pid/status)"
xdotool mousemove 32 8 click 1
sleep 0.5
xdotool mousemove 55 117 click 1   # Fermer
sleep 0.8
xdotool mousemove 742 429 click 1  # Non: not saved
sleep 1.5
echo "closed: $(grep VmRSS /proc/$pid/status)"
