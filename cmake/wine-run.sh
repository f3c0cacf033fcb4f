#!/usr/bin/env bash
# Runs a Windows program under wine, as ctest's emulator for the Windows build:
#
#     wine-run.sh --prefix DIR --dlls DIR[:DIR...] -- PROGRAM [ARGUMENT...]
#
# DIR is the wine prefix, made on first use: no crash dialog (with no one to dismiss it a crashed
# test would hang; wine's debugger writes the backtrace and the run ends), no menu entries, no
# Mono or Gecko.
# The --dlls folders go on the program's PATH, where Windows looks for the DLLs it needs.
#
# wine passes the Unix environment on to the program except for a few names it keeps for itself,
# QT_* among them; what it finds as WINEQT_* it passes on as QT_*. So QT_QPA_PLATFORM,
# QT_SCALE_FACTOR and the rest set for a test reach it under their own names, and a folder in
# QT_QPA_FONTDIR becomes the Windows path of the same folder.
#
# The program is killed after TINTALO_WINE_TIMEOUT seconds (600 unless set): whatever wine
# waits for, the run ends.
set -euo pipefail

prefix= dlls=
while [[ $# -gt 0 ]]; do
    case $1 in
        --prefix) prefix=$2; shift 2 ;;
        --dlls) dlls=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[[ -n $prefix && $# -gt 0 ]] || { echo "usage: wine-run.sh --prefix DIR [--dlls DIRS] -- PROGRAM..." >&2; exit 2; }

# A Unix path as wine's drive Z: shows it.
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

export WINEPREFIX=$prefix
# Quiet, but for a DLL that cannot be found or loaded.
export WINEDEBUG=${WINEDEBUG:--all,err+module}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [[ ! -f $prefix/.tintalo-ready ]]; then
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    flock 9
    if [[ ! -f $prefix/.tintalo-ready ]]; then
        timeout 300 wineboot -i >/dev/null 2>&1
        timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
            /d 0 /f >/dev/null 2>&1
        touch "$prefix/.tintalo-ready"
    fi
    exec 9>&-
fi

if [[ -n $dlls ]]; then
    path=
    IFS=: read -ra folders <<<"$dlls"
    for folder in "${folders[@]}"; do path+="${path:+;}$(windows_path "$folder")"; done
    export WINEPATH=$path
fi

for name in $(compgen -e); do
    [[ $name == QT_* ]] || continue
    value=${!name}
    [[ $name == QT_QPA_FONTDIR ]] && value=$(windows_path "$value")
    export "WINE$name=$value"
done

exec timeout -k 10 "${TINTALO_WINE_TIMEOUT:-600}" wine "$@"
