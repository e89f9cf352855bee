#!/usr/bin/env bash
# Runs the rendering service in containers on this machine and checks it from outside, as a
# client sees it: builds a Debian 12 base image from Debian's own mirror (no image registry is
# needed), both images from this repository (deploy/containers/Containerfile), plays
# deploy/podman/service.yaml (the distributor and two nodes in one pod), then starts sessions the
# way Orvani does, loads a page through a node, ends a session, takes a node out and back in, and,
# when build/src/orvani exists, runs the real Orvani (offscreen) against the pod. Then it plays the
# Kubernetes manifests themselves as far as podman can (scripts/kube-for-podman.py says what is
# changed for it): one node pod of the StatefulSet and the distributor Deployment, which finds the
# node by the headless Service's name, and starts a session and loads a page through them. Last,
# it checks every manifest against the Kubernetes API schemas, offline (scripts/check-manifests.mjs).
#
# Optional and slow (minutes: it compiles the two servers in a container); not part of
# scripts/setup.sh or CI. Needs root (rootful podman) and scripts/setup-podman.sh.
#   scripts/podman-smoke.sh [--keep]     --keep leaves the pod running afterwards
# Scratch files (the base file system, engine settings, secret, logs) go to $ORVANI_PODMAN_WORK,
# default /var/tmp/orvani-podman. Exit status 0 only when every check passed.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${ORVANI_PODMAN_WORK:-/var/tmp/orvani-podman}
keep=no
[ "${1:-}" = "--keep" ] && keep=yes
pod="orvani-service"
base=localhost/debian:bookworm
failures=0
site_pid=""
client_pid=""

say() { printf '%s\n' "$*"; }
ok() { say "ok: $*"; }
fail() {
  say "FAIL: $*"
  failures=$((failures + 1))
}
# check WHAT EXPECTED ACTUAL
check() {
  if [ "$2" = "$3" ]; then ok "$1"; else fail "$1: expected '$2', got '$3'"; fi
}
# Waits until the command succeeds, checking every half second, at most $1 seconds.
eventually() {
  local bound=$1
  shift
  local end=$((SECONDS + bound))
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.5
  done
}
# within BOUND WHAT COMMAND...: the check WHAT passes when COMMAND succeeds within BOUND seconds.
within() {
  local bound=$1 what=$2
  shift 2
  if eventually "$bound" "$@"; then
    ok "$what"
  else
    fail "$what (not within $bound s; load: $(load))"
  fi
}

# --- Checks, from outside the pod as clients see it ---------------------------------------------

dist=http://127.0.0.1:8090

status_of() { curl -s -m 30 -o /dev/null -w '%{http_code}' "$@" || true; }
ready() { [ "$(status_of "$dist/ready")" = 200 ]; }
load() { curl -s -m 10 "$dist/load"; }
in_use() { load | sed -n 's/.*"sessionsInUse":\([0-9]*\).*/\1/p'; }
capacity() { load | sed -n 's/.*"capacity":\([0-9]*\).*/\1/p'; }
# The node interface is not published: it is asked inside the pod's network, with the secret.
node_tabs() {
  nsenter -t "$infra_pid" -n curl -s -m 10 -H "Authorization: Bearer $node_secret" \
    "http://127.0.0.1:$1/node/load" | sed -n 's/.*"tabs":\([0-9]*\).*/\1/p'
}
tabs_are() { [ "$(node_tabs "$1")" = "$2" ]; }
in_use_is() { [ "$(in_use)" = "$1" ]; }
capacity_is() { [ "$(capacity)" = "$1" ]; }
dist_log_has() { podman logs "$pod-distributor" 2>&1 | grep -q "$1"; }
# session_start ID: "STATUS ADDRESS TOKEN" of a PUT as Orvani sends it.
session_start() {
  local answer
  answer=$(curl -s -m 30 -X PUT -H "Bearer: $access_token" -H "User-Agent: $1" --data ssl=0 \
    -w '\n%{http_code}' "$dist/")
  printf '%s %s %s\n' "$(printf '%s' "$answer" | tail -1)" \
    "$(printf '%s' "$answer" | sed -n 's/.*<wrpUrl>\([^<]*\)<.*/\1/p')" \
    "$(printf '%s' "$answer" | sed -n 's/.*<token>\([^<]*\)<.*/\1/p')"
}
session_call() { status_of -X "$1" -H "Bearer: $access_token" -H "User-Agent: $2" "$dist/"; }
# page ADDRESS TOKEN: the status of a page request to a node; the page in $work/page.html.
page() {
  curl -s -m 60 -o "$work/page.html" -w '%{http_code}' -H "Bearer: $2" \
    --data-urlencode "url=$page_url" --data 'w=320&h=240&mh=240&z=1.0&t=png&c=16&lang=en' \
    "http://$1/" || true
}
site_requests() { grep -c 'GET /index.html' "$work/site.log" || true; }

check_sessions() {
  check "wrong access token refused" 403 "$(status_of -X PUT -H 'Bearer: wrong' \
    -H 'User-Agent: smoke-x' --data ssl=0 "$dist/")"
  local a_status a_address a_token b_status b_address b_token
  read -r a_status a_address a_token <<< "$(session_start smoke-a)"
  read -r b_status b_address b_token <<< "$(session_start smoke-b)"
  check "session start answers 202" "202 202" "$a_status $b_status"
  check "two sessions spread over both nodes" "127.0.0.1:8081 127.0.0.1:8082" \
    "$(printf '%s\n%s\n' "$a_address" "$b_address" | sort | tr '\n' ' ' | sed 's/ $//')"
  check "each session has its own token" 1 "$([ -n "$a_token" ] && [ "$a_token" != "$b_token" ] &&
    echo 1)"
  check "keep-alive (HEAD) answers 204" 204 "$(session_call HEAD smoke-a)"

  local before
  before=$(site_requests)
  check "a page through the session's node" 200 "$(page "$a_address" "$a_token")"
  check "the node in the pod fetched the page" $((before + 1)) "$(site_requests)"
  local picture
  picture=$(grep -o '/img/[0-9a-f]*\.png' "$work/page.html" | head -1)
  curl -s -m 30 -H "Bearer: $a_token" -o "$work/page.png" "http://$a_address$picture" || true
  # The signature, then width and height from the header chunk.
  check "the page's picture is a 320 x 240 PNG" "89504e47 00000140000000f0" \
    "$(od -An -tx1 -N4 "$work/page.png" | tr -d ' \n') $(od -An -tx1 -j16 -N8 "$work/page.png" |
      tr -d ' \n')"
  check "the other node refuses the token" 401 "$(page "$b_address" "$a_token")"
  check "the page needs the token" 401 "$(status_of "http://$a_address$picture")"

  local a_port=${a_address##*:}
  a_port=$((a_port + 1010)) # 8081 -> 9091, 8082 -> 9092: the node interfaces of the pod
  check "the session's tab is open on its node" 1 "$(node_tabs "$a_port")"
  check "session end (DELETE) answers 204" 204 "$(session_call DELETE smoke-a)"
  within 10 "DELETE closed the tab on the node" tabs_are "$a_port" 0
  check "the node interface refuses a caller without the secret" 401 \
    "$(nsenter -t "$infra_pid" -n curl -s -m 10 -o /dev/null -w '%{http_code}' \
      "http://127.0.0.1:$a_port/node/load")"
  session_call DELETE smoke-b > /dev/null
}

check_node_leaves() {
  podman stop -t 5 "$pod-render-0" > /dev/null
  within 30 "a stopped node is taken out" capacity_is 16
  local status address
  read -r status address _ <<< "$(session_start smoke-c)"
  check "new sessions go to the other node" "202 127.0.0.1:8082" "$status $address"
  session_call DELETE smoke-c > /dev/null
  podman start "$pod-render-0" > /dev/null
  within 60 "the node is taken in again when it answers" capacity_is 32
  within 1 "the distributor said so" dist_log_has "taken out"
}

# The real Orvani, offscreen, with a services.conf naming the pod's distributor.
check_real_client() {
  local orvani=$repo/build/src/orvani rx=$repo/build/tools/orvani-rx/orvani-rx
  if [ ! -x "$orvani" ] || [ ! -x "$rx" ]; then
    say "skipped: the real Orvani ($orvani, $rx not built)"
    return
  fi
  local home=$work/client run=$work/client-run before
  rm -rf "$home" "$run"
  mkdir -m 700 "$home" "$run"
  printf 'DistributorHttpUrl=%s\nDistributorToken=%s\n' "$dist" "$access_token" \
    > "$home/services.conf"
  before=$(site_requests)
  ORVANI_HOME=$home XDG_RUNTIME_DIR=$run QT_QPA_PLATFORM=offscreen "$orvani" USESSL=NO \
    "$page_url" > "$work/client.log" 2>&1 &
  client_pid=$!
  within 60 "Orvani got a session from the pod" in_use_is 1
  site_loaded() { [ "$(site_requests)" -gt "$before" ]; }
  within 60 "Orvani's page was fetched by its node" site_loaded
  rx_idle() { [ "$(XDG_RUNTIME_DIR=$run "$rx" ORVANI.1 GETSTATUS 2> /dev/null)" = Idle ]; }
  within 60 "Orvani finished loading" rx_idle
  check "one tab open across the nodes" 1 $(($(node_tabs 9091) + $(node_tabs 9092)))
  XDG_RUNTIME_DIR=$run "$rx" ORVANI.1 QUIT > /dev/null || true
  client_gone() { ! kill -0 "$client_pid" 2> /dev/null; }
  within 30 "Orvani quit" client_gone
  client_pid=""
  within 10 "Orvani's quit ended its session" in_use_is 0
  tabs_zero() { [ $(($(node_tabs 9091) + $(node_tabs 9092))) = 0 ]; }
  within 10 "and closed its tab" tabs_zero
}

# The Kubernetes manifests, as podman plays them (see scripts/kube-for-podman.py).
kube_down() {
  local f
  for f in "$work/kube-distributor.yaml" "$work/kube-node.yaml"; do
    if [ -f "$f" ]; then podman kube down "$f" > /dev/null 2>&1 || true; fi
  done
  podman volume rm -f shm > /dev/null 2>&1 || true
}

check_kube_manifests() {
  podman kube down "$repo/deploy/podman/service.yaml" > /dev/null 2>&1 || true
  (cd "$repo" && python3 scripts/kube-for-podman.py node) > "$work/kube-node.yaml"
  podman kube play "$work/kube-node.yaml" > /dev/null 2> "$work/kube-play.log"
  local infra node_ip
  infra=$(podman pod inspect -f '{{.InfraContainerID}}' orvani-render-0)
  infra_pid=$(podman inspect -f '{{.State.Pid}}' "$infra")
  node_ip=$(podman inspect -f '{{range .NetworkSettings.Networks}}{{.IPAddress}}{{end}}' "$infra")
  (cd "$repo" && python3 scripts/kube-for-podman.py "$node_ip") > "$work/kube-distributor.yaml"
  podman kube play "$work/kube-distributor.yaml" > /dev/null 2>> "$work/kube-play.log"
  ok "manifests played: the StatefulSet's pod template as orvani-render-0, the Deployment"
  within 90 "the Deployment's distributor found the node by its Service name" capacity_is 16
  local status address token
  read -r status address token <<< "$(session_start kube-a)"
  check "session start through the manifests' distributor" "202 127.0.0.1:8080" \
    "$status $address"
  local before
  before=$(site_requests)
  check "a page through the StatefulSet's node" 200 "$(page "$address" "$token")"
  check "that node fetched the page" $((before + 1)) "$(site_requests)"
  check "its tab is open" 1 "$(node_tabs 9090)"
  check "session end answers 204" 204 "$(session_call DELETE kube-a)"
  within 10 "and closes the tab" tabs_are 9090 0
  kube_down
}

# The manifests against the Kubernetes and KEDA API schemas, offline (scripts/check-manifests.mjs).
check_manifest_schemas() {
  if ! command -v npm > /dev/null; then
    say "skipped: the manifests' schemas (no npm)"
    return
  fi
  local models=$work/validate
  if [ ! -d "$models/node_modules/kubernetes-models" ]; then
    mkdir -p "$models"
    (cd "$models" && npm install --silent --no-audit --no-fund --prefix . kubernetes-models@5 \
      @kubernetes-models/keda@2 yaml@2 > /dev/null)
  fi
  local line status=0
  MODELS=$models node "$repo/scripts/check-manifests.mjs" "$repo/deploy/kubernetes" \
    > "$work/schemas.log" 2>&1 || status=$?
  while IFS= read -r line; do
    case $line in
      ok:*) say "$line" ;;
      *) fail "${line#FAIL: }" ;;
    esac
  done < "$work/schemas.log"
  [ "$status" -eq 0 ] || fail "the schema check ended with status $status"
}

run_checks() {
  local infra
  infra=$(podman pod inspect -f '{{.InfraContainerID}}' "$pod")
  infra_pid=$(podman inspect -f '{{.State.Pid}}' "$infra")
  gateway=$(podman inspect -f '{{range .NetworkSettings.Networks}}{{.Gateway}}{{end}}' "$infra")
  within 90 "distributor ready (a node answers)" ready
  within 60 "both nodes taken in (32 sessions of room)" capacity_is 32
  # A page for the nodes, served on the pod network's gateway so that Chromium in the pod reaches it.
  mkdir -p "$work/site"
  printf '%s' '<!doctype html><title>Podman smoke page</title><body style="background:#2060c0">' \
    '<h1 style="color:#fff">Served to a node in a pod</h1></body>' > "$work/site/index.html"
  python3 -u -m http.server --bind "$gateway" --directory "$work/site" 0 > "$work/site.log" 2>&1 &
  site_pid=$!
  site_port() { sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/site.log" | head -1 | grep .; }
  eventually 10 site_port > /dev/null || {
    fail "the page server did not start: $(cat "$work/site.log")"
    return
  }
  page_url="http://$gateway:$(site_port)/index.html"
  check_sessions
  check_node_leaves
  check_real_client
  check_kube_manifests
  check_manifest_schemas
}

[ "$(id -u)" -eq 0 ] || {
  say "podman-smoke.sh runs rootful podman: start it as root"
  exit 2
}
for tool in podman runc debootstrap curl nsenter python3; do
  command -v "$tool" > /dev/null || {
    say "$tool is missing: run scripts/setup-podman.sh"
    exit 2
  }
done
for port in 8080 8081 8082 8090 9090; do
  if ss -Hltn "sport = :$port" | grep -q .; then
    say "port $port is taken on this machine; the pods publish 8080 to 8082, 8090 and 9090"
    exit 2
  fi
done
mkdir -p "$work"

# Engine settings. Where the engine runs without CAP_SYS_RESOURCE (as in this project's sandboxed
# machines) it cannot raise the open-files limit to podman's default of 1048576 ("setrlimit
# RLIMIT_NOFILE: Operation not permitted"), so the containers get this shell's hard limits. crun
# 1.8 refuses cgroups mixed v1 and v2 ("cgroups in hybrid mode not supported"); runc takes them.
nproc=$(ulimit -Hu)
pid_max=$(cat /proc/sys/kernel/pid_max)
if [ "$nproc" = unlimited ] || [ "$nproc" -gt "$pid_max" ]; then nproc=$pid_max; fi
nofile=$(ulimit -Hn)
[ "$nofile" = unlimited ] && nofile=1048576
cat > "$work/containers.conf" << EOF
[containers]
default_ulimits = ["nofile=$nofile:$nofile", "nproc=$nproc:$nproc"]
[engine]
runtime = "runc"
EOF
export CONTAINERS_CONF="$work/containers.conf"

cleanup() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2> /dev/null || true; fi
  if [ -n "$site_pid" ]; then kill "$site_pid" 2> /dev/null || true; fi
  if [ "$keep" = no ]; then
    podman kube down "$repo/deploy/podman/service.yaml" > /dev/null 2>&1 || true
    kube_down
    podman secret rm orvani-secrets > /dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

# The base image: Debian 12 from the machine's own Debian mirror, with its apt sources.
if ! podman image exists "$base"; then
  mirror=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources \
    2> /dev/null | head -1)
  mirror=${mirror:-http://deb.debian.org/debian}
  say "making $base from $mirror"
  rm -rf "$work/rootfs"
  debootstrap --variant=minbase bookworm "$work/rootfs" "$mirror" > "$work/debootstrap.log"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    rm -f "$work/rootfs/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/debian.sources "$work/rootfs/etc/apt/sources.list.d/"
  fi
  tar -C "$work/rootfs" -c . | podman import -q - "$base" > /dev/null
  rm -rf "$work/rootfs"
fi
ok "base image $base"

for target in render distributor; do
  say "building localhost/orvani-$target (log: $work/build-$target.log)"
  podman build -f "$repo/deploy/containers/Containerfile" --target "$target" \
    --build-arg BASE_IMAGE="$base" --build-arg RUNTIME_IMAGE="$base" --build-arg JOBS=6 \
    -t "orvani-$target" "$repo" > "$work/build-$target.log" 2>&1 ||
    {
      tail -20 "$work/build-$target.log"
      exit 1
    }
  ok "image localhost/orvani-$target built"
done

# The secret, in the form podman 4.3's kube play reads (see deploy/podman/service.yaml).
node_secret=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
access_token=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
b64() { printf '%s' "$1" | base64 -w0; }
umask 077
printf '{"node-secret": "%s", "access-token": "%s"}\n' "$(b64 "$node_secret")" \
  "$(b64 "$access_token")" > "$work/secret.json"
podman kube down "$repo/deploy/podman/service.yaml" > /dev/null 2>&1 || true
podman secret rm orvani-secrets > /dev/null 2>&1 || true
podman secret create orvani-secrets "$work/secret.json" > /dev/null
rm -f "$work/secret.json"
podman kube play "$repo/deploy/podman/service.yaml" > /dev/null
ok "pod $pod played"

run_checks

if [ "$failures" -ne 0 ]; then
  say "$failures check(s) failed; container logs: podman logs $pod-distributor (render-0, render-1)"
  exit 1
fi
say "all checks passed"
