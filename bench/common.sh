# Sourced first by the bench scripts, with the script's own arguments:
#
#   source "$(dirname "$0")/../common.sh" "$@"
#
# Sets `root` (the source tree), `build` (the build directory: the first argument when there is
# one and it is not an option, else $root/build, as an absolute path) and `args` (the arguments
# after it), and defines `install_missing WHAT ENTRY...`, which installs with apt-get, saying it is
# for WHAT, the package of each entry that is missing: PROGRAM:PACKAGE when PROGRAM is not on the
# PATH, python:MODULE:PACKAGE when /usr/bin/python3 cannot import MODULE; and
# `require_built TARGET...`, which stops, saying how to build them, unless each bench TARGET is
# built in `build`.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
args=("$@")
if [[ ${#args[@]} -gt 0 && ${args[0]} != --* ]]; then
    build=$(cd "${args[0]}" && pwd)
    args=("${args[@]:1}")
fi

install_missing() {
    local what=$1 entry
    shift
    local missing=()
    for entry in "$@"; do
        if [[ $entry == python:* ]]; then
            entry=${entry#python:}
            /usr/bin/python3 -c "import ${entry%%:*}" 2>/dev/null || missing+=("${entry#*:}")
        else
            command -v "${entry%%:*}" >/dev/null || missing+=("${entry#*:}")
        fi
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Installing what $what needs: ${missing[*]}"
    { "${sudo[@]}" apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
            --no-install-recommends "${missing[@]}"; } >/dev/null || {
        echo "Could not install ${missing[*]}; install them (apt-get install ${missing[*]})" \
            "and run this again." >&2
        exit 1
    }
}

require_built() {
    local target
    for target in "$@"; do
        if [[ ! -x $build/bench/$target ]]; then
            echo "$build/bench/$target is missing: build it first" \
                "(cmake --build $build --target $target)" >&2
            exit 1
        fi
    done
}
