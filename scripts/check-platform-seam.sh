#!/usr/bin/env bash
# Fails when code above platform/ reaches the operating system or the toolkit's
# port directly: a system or port header included by the programs or the
# shared code, or named by one of platform/'s own interface headers (which
# every layer above includes). Only platform/<back end>/ may include them.
#
#   scripts/check-platform-seam.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# System and toolkit-port headers: POSIX and Linux, the GUI port (GTK, GDK,
# ATK, WebKitGTK, X11), Windows, and the toolkit's own port folders.
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]('
pattern+='unistd\.h|fcntl\.h|sys/|netdb\.h|poll\.h|dlfcn\.h|dirent\.h|pwd\.h|grp\.h|spawn\.h|'
pattern+='signal\.h|termios\.h|netinet/|arpa/|linux/|gtk/|gdk/|atk/|glib|gio/|webkit2/|X11/|'
pattern+='windows\.h|winsock|ws2tcpip\.h|shlobj\.h|wx/(gtk|unix|msw|osx|x11)/|'
# ... and the back ends' own headers.
pattern+='platform/[a-z0-9_]+/)'

above=(common launcher updater input)
found=0
while IFS= read -r hit; do
    echo "system header above platform/: $hit"
    found=1
done < <(grep -rnE "$pattern" "${above[@]}" --include='*.h' --include='*.cpp' || true)
while IFS= read -r hit; do
    echo "system header in a platform interface: $hit"
    found=1
done < <(grep -nE "$pattern" platform/*.h /dev/null || true)

if [ "$found" -ne 0 ]; then
    echo "Move the call behind an interface of platform/ (see doc/architecture.md)." >&2
    exit 1
fi
echo "platform seam: no system header above platform/"
