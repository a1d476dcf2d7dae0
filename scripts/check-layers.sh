#!/usr/bin/env bash
# Checks that every #include of the program's sources runs downwards or
# sideways within a room, never up a layer or across rooms:
#   platform < core (base) < core/db < core/model < core/bll < controls
#   < desk/kit < desk/<room> and trading/<room> < app
# desk/ never includes trading/. A screen of one room opens a screen of
# another only through the screen registry, so a room includes no other
# room's files; the few room-to-room helpers below are named with their
# reason. Prints each include that breaks the rules; exit status 1 then.
#   check-layers.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

core_all="platform core core/db core/model core/bll"
allowed() { # folder of the including file -> folders it may include
  case "$1" in
    platform) echo "platform" ;;
    core) echo "platform core" ;;
    core/db) echo "platform core core/db" ;;
    core/model) echo "platform core core/db core/model" ;;
    core/bll) echo "$core_all" ;;
    controls) echo "$core_all controls" ;;
    desk/kit) echo "$core_all controls desk/kit" ;;
    # The stock query reads the sites' addresses and listing rules when it
    # hands rows to an upload screen.
    desk/stock) echo "$core_all controls desk/kit desk/stock desk/upload" ;;
    desk/*) echo "$core_all controls desk/kit $1" ;;
    # The registration of every trading screen.
    trading) echo "$core_all controls desk/kit trading trading/orders trading/inquiries trading/customers trading/printing" ;;
    # The printed layouts print the sales entry they are handed.
    trading/printing) echo "$core_all controls desk/kit trading/printing trading/orders" ;;
    trading/*) echo "$core_all controls desk/kit $1" ;;
    update | dbhost | xlsread) echo "$core_all $1" ;;
    *) echo "*" ;;
  esac
}

status=0
while IFS= read -r file; do
  dir="$(dirname "$file")"
  rules="$(allowed "$dir")"
  [ "$rules" = "*" ] && continue
  while IFS= read -r inc; do
    [ -n "$inc" ] || continue
    incdir="$(dirname "$inc")"
    case " $rules " in *" $incdir "*) continue ;; esac
    echo "$file: includes $inc (${dir} may include: $rules)"
    status=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\/[^"]*\)".*/\1/p' "$file")
done < <(find platform core controls desk trading update dbhost xlsread -name '*.cpp' -o -name '*.h' | sort)
exit $status
