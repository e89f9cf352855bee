#!/bin/sh
# Optional: installs Debian's podman and what scripts/podman-smoke.sh needs to build the images of
# the rendering service and play deploy/podman/service.yaml on one machine: runc (crun 1.8 refuses
# machines whose cgroups are mixed v1 and v2), catatonit (the pause program of a played pod's
# infra container, built locally), debootstrap (the Debian base image from Debian's mirror, where
# no image registry is reachable), curl and nsenter for the checks. CI does not need it, so it is
# not part of scripts/setup.sh.
set -eu
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  podman runc catatonit uidmap slirp4netns fuse-overlayfs containernetworking-plugins iptables \
  debootstrap curl util-linux python3 python3-yaml
