#!/bin/sh
# Optional: installs Debian's podman, with which deploy/podman/ plays the Kubernetes manifests of
# the service on one machine (`podman kube play`). CI does not need it, so it is not part of
# scripts/setup.sh.
set -eu
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  podman uidmap slirp4netns fuse-overlayfs containernetworking-plugins
