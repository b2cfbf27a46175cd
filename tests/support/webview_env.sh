# Environment of the launcher's web view (WebKitGTK through wxWebView) on a
# virtual X display. Sourced by scripts/run-demo.sh; the window test main and
# the end-to-end tests set the same variable themselves.
#
# What we found with WebKitGTK 2.50 (Debian 12) under Xvfb, also as root: the
# view needs nothing to work — no sandbox switch, no GPU. With compositing on,
# WebKit renders through Mesa's software GL, which writes a shader cache below
# $XDG_CACHE_HOME and complains on stderr once a test's temporary home is gone.
# Turning accelerated compositing off keeps GL out of the picture: same pages,
# quieter and lighter on a display without a GPU.
export WEBKIT_DISABLE_COMPOSITING_MODE="${WEBKIT_DISABLE_COMPOSITING_MODE:-1}"
