#!/usr/bin/env bash
# Downloads a Debian source package (its .dsc and tarballs) into DIR, through a private apt
# sources list with deb-src lines and apt state of its own under DIR/apt: the machine's own apt
# setup is left as it is.
#
#     bash scripts/debian-source.sh PACKAGE=VERSION DIR
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: debian-source.sh PACKAGE=VERSION DIR" >&2; exit 2; }
package=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
for suite in "debian bookworm" "debian bookworm-updates" "debian-security bookworm-security"; do
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/${suite% *} ${suite#* } main"
done >"$dir/apt/sources.list"
# The download goes where the user running this writes, so apt needs no sandbox user.
apt=(apt-get -o "Dir::Etc::SourceList=$dir/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o "Dir::State::Lists=$dir/apt/lists" -o "Dir::Cache=$dir/apt/cache"
     -o "APT::Sandbox::User=$(id -un)")
timeout 600 "${apt[@]}" update -qq
cd "$dir"
timeout 900 "${apt[@]}" source --download-only -qq "$package"
